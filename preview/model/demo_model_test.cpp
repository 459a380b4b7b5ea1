// The demo show's puppet model as the preview reads it: in model space, with a mesh on every node,
// its animations' first keys giving the bind pose, and every joint and animation of the demo's
// mappings found in it.
#include <gtest/gtest.h>

#include <string>

#include "controller/files/mapping_info.h"
#include "preview/model/mapping_joints.h"
#include "preview/model/model_reader.h"
#include "preview/model/pose.h"

namespace gantrix::preview {
namespace {

const std::string kDemo = GANTRIX_DEMO_FOLDER;

TEST(DemoModelTest, ToblinStandsInModelSpaceWithAMeshOnEveryNode) {
    Model model;
    LtaError error;
    ASSERT_TRUE(readModel(kDemo + "/models/toblin.lta", model, error)) << error.message();
    ASSERT_EQ(model.animations.size(), 4u);

    // A node's height in the bind pose. EXPECT_GE reports a missing node but lets the test go on,
    // so the index is tested again before it is used.
    auto y = [&](const char* node) {
        const int index = model.findNode(node);
        EXPECT_GE(index, 0) << node;
        return index < 0 ? 0.0f : model.nodes[static_cast<std::size_t>(index)].bind.translation().y;
    };
    EXPECT_GT(y("head"), y("torso"));
    EXPECT_GT(y("torso"), y("root"));
    EXPECT_LT(y("jaw"), y("head"));
    EXPECT_GT(y("left_arm"), y("torso"));

    // Counts, for each node, the vertices it influences; a vertex shared by several nodes counts
    // for each of them. A node with fewer than 8, the corners of one box, fails by name.
    std::vector<std::size_t> carried(model.nodes.size(), 0);
    for (const auto& influences : model.influences) {
        for (const Influence& influence : influences) {
            ++carried[static_cast<std::size_t>(influence.node)];
        }
    }
    for (std::size_t n = 0; n < model.nodes.size(); ++n) {
        EXPECT_GE(carried[n], 8u) << model.nodes[n].name << " carries no box";
    }
    for (const Animation& animation : model.animations) {
        EXPECT_EQ(animation.tracks.size(), model.nodes.size()) << animation.name;
        // All 16 matrix entries are compared, so a wrong rotation or scale in the first key fails
        // as well as a wrong position. The tolerance leaves room for float rounding.
        const std::vector<Mat4> first = animationNodes(model, animation, 0);
        for (std::size_t n = 0; n < model.nodes.size(); ++n) {
            for (std::size_t k = 0; k < 16; ++k) {
                EXPECT_NEAR(first[n].m[k], model.nodes[n].bind.m[k], 1e-5f)
                    << animation.name << " " << model.nodes[n].name;
            }
        }
    }
}

TEST(DemoModelTest, EveryJointAndAnimationOfTheDemoPuppetsIsInTheModel) {
    Model model;
    LtaError error;
    ASSERT_TRUE(readModel(kDemo + "/models/toblin.lta", model, error)) << error.message();
    // Both mappings are checked against the one model read above, so a joint that only one puppet
    // uses must be in it too.
    for (const char* rgm : {"toblin.rgm", "tilly.rgm"}) {
        std::vector<JointRule> joints;
        std::string message;
        // A mapping that cannot be read stops the test, while the checks on single joints and
        // animations below go on, so one run names all that are missing.
        ASSERT_TRUE(readMappingJoints(kDemo + "/" + rgm, joints, message)) << message;
        EXPECT_FALSE(joints.empty()) << rgm;
        for (const JointRule& joint : joints) {
            EXPECT_GE(model.findNode(joint.node), 0) << rgm << ": " << joint.node;
        }
        MappingInfo mapping(kDemo + "/" + rgm);
        ASSERT_TRUE(mapping.Read()) << rgm;
        for (std::size_t i = 0; i < mapping.NumAnimations(); ++i) {
            AnimationInfo animation;
            mapping.GetAnimation(animation, i);
            // The id is used as an index into the model's animations. The cast turns a negative id
            // into a huge number, which fails the same test.
            EXPECT_LT(static_cast<std::size_t>(animation.id), model.animations.size())
                << rgm << ": " << animation.name;
        }
    }
}

TEST(DemoModelTest, TurningToblinsHeadMovesTheHeadAndJawAndNothingElse) {
    Model model;
    LtaError error;
    ASSERT_TRUE(readModel(kDemo + "/models/toblin.lta", model, error)) << error.message();
    std::vector<JointRule> joints;
    std::string message;
    ASSERT_TRUE(readMappingJoints(kDemo + "/toblin.rgm", joints, message)) << message;
    // One value per joint rule, in the order of the mapping file, so index 0 must stay the head's
    // turn. The other joints stay at 0, so any movement comes from that one value.
    std::vector<float> values(joints.size(), 0.0f);
    values[0] = 100.0f;  // "Head turn" to its max
    const auto turned =
        skinVertices(model, poseNodes(model, joints, values, ValueReading::Default));
    const int head = model.findNode("head");
    const int jaw = model.findNode("jaw");
    std::size_t movedOnHead = 0;
    for (std::size_t v = 0; v < model.vertices.size(); ++v) {
        // The first influence decides which node a vertex is counted under.
        const int node = model.influences[v][0].node;
        const float moved = length(turned[v] - model.vertices[v]);
        if (node == head || node == jaw) {
            // A vertex of the head or jaw that moves 0.5 or less is not a failure, as points near
            // the turning axis travel little; it is just not counted. Vertices of other nodes must
            // stay put up to rounding.
            movedOnHead += moved > 0.5f ? 1 : 0;
        } else {
            EXPECT_LT(moved, 1e-4f) << "vertex " << v << " of " << model.nodes[node].name;
        }
    }
    EXPECT_GE(movedOnHead, 16u);
}

}  // namespace
}  // namespace gantrix::preview
