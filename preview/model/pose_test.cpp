// The pose: what a joint value means, how joints move nodes and vertices, and the show's own
// models at their bind pose and bent.
#include "preview/model/pose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "preview/model/model_reader.h"

namespace gantrix::preview {
namespace {

void expectNear(Vec3 actual, Vec3 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

TEST(PoseTest, AValueGivesAnAmountByTheReadingInUse) {
    const JointRule joint{0, "head", -20.0f, 30.0f, {0, 1, 0}, JointAction::Rotate};
    struct Case {
        ValueReading reading;
        float value;
        float amount;
    };
    const Case cases[] = {
        {ValueReading::Default, 0.0f, 0.0f},      {ValueReading::Default, 100.0f, 30.0f},
        {ValueReading::Default, 50.0f, 15.0f},    {ValueReading::Default, -100.0f, -20.0f},
        {ValueReading::Default, -50.0f, -10.0f},  {ValueReading::Default, 250.0f, 30.0f},
        {ValueReading::Default, -250.0f, -20.0f}, {ValueReading::Span, -100.0f, -20.0f},
        {ValueReading::Span, 0.0f, 5.0f},         {ValueReading::Span, 100.0f, 30.0f},
        {ValueReading::Span, 300.0f, 30.0f},      {ValueReading::Direct, 42.0f, 42.0f},
        {ValueReading::Direct, -75.0f, -75.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(jointAmount(joint, c.value, c.reading), c.amount)
            << "reading " << static_cast<int>(c.reading) << " value " << c.value;
    }
}

// A root at the origin and an arm at (0, 1, 0) turned a quarter about z (its x axis is the
// model's y); vertex 0 on the root at (1, 0, 0), vertex 1 on the arm at (0, 2, 0), vertex 2 with
// no weight at (0, 0, 1).
Model twoNodes() {
    Model model;
    model.nodes.push_back({"root", -1, Mat4{}});
    model.nodes.push_back({"arm", 0, Mat4::translate({0, 1, 0}) * Mat4::rotate({0, 0, 1}, 90)});
    model.vertices = {{1, 0, 0}, {0, 2, 0}, {0, 0, 1}};
    model.influences = {{{0, 1.0f}}, {{1, 1.0f}}, {{0, 1.0f}}};
    return model;
}

TEST(PoseTest, AllZeroIsTheModelledPose) {
    const Model model = twoNodes();
    const std::vector<JointRule> joints{{0, "arm", -90, 90, {1, 0, 0}, JointAction::Rotate}};
    const auto vertices =
        skinVertices(model, poseNodes(model, joints, {0.0f}, ValueReading::Default));
    for (std::size_t v = 0; v < model.vertices.size(); ++v) {
        expectNear(vertices[v], model.vertices[v], "vertex " + std::to_string(v));
    }
}

TEST(PoseTest, TheAxisIsInModelCoordinatesAndTurnsWithTheParents) {
    const Model model = twoNodes();
    // The arm moves along the model's x (not its own x, the model's y); the root turns a quarter
    // about z, which carries the arm, its vertex and the arm's axis along.
    const std::vector<JointRule> joints{
        {0, "root", -90, 90, {0, 0, 2}, JointAction::Rotate},
        {1, "arm", -10, 10, {3, 0, 0}, JointAction::Translate},  // moves in model units
    };
    const auto alone =
        skinVertices(model, poseNodes(model, joints, {0, 50}, ValueReading::Default));
    expectNear(alone[1], {5, 2, 0}, "arm moved along the model's x");
    expectNear(alone[0], {1, 0, 0}, "root vertex stays");

    const auto both =
        skinVertices(model, poseNodes(model, joints, {100, 50}, ValueReading::Default));
    expectNear(both[0], {0, 1, 0}, "root vertex turned");
    expectNear(both[1], {-2, 5, 0}, "arm vertex turned, then moved along the turned axis");
    expectNear(both[2], {0, 0, 1}, "a vertex on the axis");
}

TEST(PoseTest, JointsOfOneNodeApplyInOrderOfId) {
    Model model;
    model.nodes.push_back({"head", -1, Mat4{}});
    model.vertices = {{1, 0, 0}};
    model.influences = {{{0, 1.0f}}};
    // Turn about z then about x: (1,0,0) -> (0,1,0) -> (0,0,1). The other order leaves x alone
    // first and ends at (0,1,0). The order in the list does not matter, the ids do.
    std::vector<JointRule> joints{{5, "head", -90, 90, {1, 0, 0}, JointAction::Rotate},
                                  {2, "head", -90, 90, {0, 0, 1}, JointAction::Rotate}};
    expectNear(skinVertices(model, poseNodes(model, joints, {100, 100}, ValueReading::Default))[0],
               {0, 0, 1}, "z (id 2) before x (id 5)");
    joints[0].id = 1;
    expectNear(skinVertices(model, poseNodes(model, joints, {100, 100}, ValueReading::Default))[0],
               {0, 1, 0}, "x (id 1) before z (id 2)");
}

TEST(PoseTest, AJointOfANodeTheModelLacksChangesNothing) {
    const Model model = twoNodes();
    const std::vector<JointRule> joints{{0, "tail", -90, 90, {1, 0, 0}, JointAction::Rotate}};
    const auto vertices =
        skinVertices(model, poseNodes(model, joints, {100}, ValueReading::Default));
    expectNear(vertices[1], model.vertices[1], "arm vertex");
}

const std::filesystem::path kModels = GANTRIX_SHARED_MODELS;

Model realModel(const char* file) {
    Model model;
    LtaError error;
    EXPECT_TRUE(readModel((kModels / file).string(), model, error)) << error.message();
    return model;
}

TEST(PoseTest, TheFirstKeysOfEachRealModelComposeToItsBindMatrices) {
    if (!std::filesystem::is_directory(kModels)) {
        GTEST_SKIP() << "model files not present at " << kModels;
    }
    for (const char* file :
         {"anteyes.lta", "antheadnoeyes.lta", "box.lta", "cylinder.lta", "highpolyshere.lta",
          "lowpolyshere.lta", "skinnedthing.lta", "teapot.lta", "wall.lta"}) {
        const Model model = realModel(file);
        std::size_t compared = 0;
        for (const Animation& animation : model.animations) {
            if (animation.tracks.size() != model.nodes.size()) {
                continue;  // an animation that moves no node
            }
            const std::vector<Mat4> nodes = animationNodes(model, animation, 0);
            for (std::size_t n = 0; n < model.nodes.size(); ++n) {
                for (std::size_t k = 0; k < 16; ++k) {
                    EXPECT_NEAR(nodes[n].m[k], model.nodes[n].bind.m[k], 2e-4f)
                        << file << " " << animation.name << " node " << model.nodes[n].name
                        << " element " << k;
                }
            }
            ++compared;
        }
        EXPECT_GT(compared, 0u) << file;
    }
}

TEST(PoseTest, SkinnedThingBendsAtJoint2AndItsRootBandStays) {
    if (!std::filesystem::is_directory(kModels)) {
        GTEST_SKIP() << "model files not present at " << kModels;
    }
    const Model model = realModel("skinnedthing.lta");
    ASSERT_EQ(model.findNode("joint2"), 1);
    const std::vector<JointRule> joints{{0, "joint2", -90, 90, {0, 0, 1}, JointAction::Rotate}};
    const auto bent = skinVertices(model, poseNodes(model, joints, {100}, ValueReading::Default));
    const Vec3 pivot = model.nodes[1].bind.translation();
    std::size_t rootBand = 0;
    std::size_t bentBand = 0;
    for (std::size_t v = 0; v < model.vertices.size(); ++v) {
        float onRoot = 0.0f;
        for (const Influence& influence : model.influences[v]) {
            onRoot += influence.node == 0 ? influence.weight : 0.0f;
        }
        // A quarter turn about joint2's z axis moves a point at distance d from that axis by
        // d * sqrt(2); a vertex moves by the share of its weight beyond joint1 of that.
        const Vec3 off = model.vertices[v] - pivot;
        const float reach = std::sqrt(2.0f * (off.x * off.x + off.y * off.y));
        const float moved = length(bent[v] - model.vertices[v]);
        EXPECT_NEAR(moved, (1.0f - onRoot) * reach, 0.02f * reach + 1e-4f) << "vertex " << v;
        if (onRoot > 0.999f) {
            EXPECT_LT(moved, 0.05f) << "vertex " << v << " of joint1's band";
            ++rootBand;
        } else if (onRoot < 0.001f && reach > 7.0f) {
            EXPECT_GT(moved, 5.0f) << "vertex " << v << " beyond joint2";
            ++bentBand;
        }
    }
    EXPECT_GT(rootBand, 10u);
    EXPECT_GT(bentBand, 10u);
}

}  // namespace
}  // namespace gantrix::preview
