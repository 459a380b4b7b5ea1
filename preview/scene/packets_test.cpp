// Packets applied to the preview's scene: joint records set joint values, records for parts the
// scene does not have change nothing, and a line that is no packet is said with its place.
#include "preview/scene/packets.h"

#include <gtest/gtest.h>

#include "preview/scene/render.h"

namespace gantrix::preview {
namespace {

const std::string kDemo = GANTRIX_DEMO_FOLDER;

PreviewScene demo() {
    PreviewScene scene;
    std::vector<std::string> problems;
    EXPECT_TRUE(loadScene(kDemo + "/stage.ssf", scene, problems));
    return scene;
}

TEST(PreviewPacketsTest, JointRecordsSetTheValueOfTheJointWithThatIdOfThatPuppet) {
    PreviewScene scene = demo();
    ASSERT_EQ(scene.puppets.size(), 2u);
    // Toblin's "Head nod" (id 1) and "Walk about" (id 5, a move); Tilly's "Jaw" (id 2).
    ASSERT_TRUE(applyPacket("{00:00:01:80.0;01:00:05:-50.0;00:01:02:25.5;}", scene));
    EXPECT_FLOAT_EQ(scene.puppets[0].values[1], 80.0f);
    EXPECT_FLOAT_EQ(scene.puppets[0].values[5], -50.0f);
    EXPECT_FLOAT_EQ(scene.puppets[1].values[2], 25.5f);
    EXPECT_FLOAT_EQ(scene.puppets[0].values[0], 0.0f);

    // The id, not the place in the mapping, names the joint.
    PreviewScene ids;
    ids.puppets.emplace_back();
    ids.puppets[0].joints = {{4, "a", -1, 1, {1, 0, 0}, JointAction::Rotate},
                             {2, "b", -1, 1, {1, 0, 0}, JointAction::Rotate}};
    ids.puppets[0].values = {0.0f, 0.0f};
    ASSERT_TRUE(applyPacket("{00:00:02:10.0;00:00:01:30.0;}", ids));
    EXPECT_FLOAT_EQ(ids.puppets[0].values[1], 10.0f);
    EXPECT_FLOAT_EQ(ids.puppets[0].values[0], 0.0f);
}

TEST(PreviewPacketsTest, APacketForAPartTheSceneDoesNotHaveChangesNothing) {
    PreviewScene scene = demo();
    const Picture before = renderScene(scene, 160, 120);
    // A third puppet, a joint id Tilly lacks, and an animation, a sound and a camera view whose
    // numbers would turn Toblin's and Tilly's heads, were they taken for joints.
    ASSERT_TRUE(applyPacket(
        "{00:02:00:100.0;00:01:07:100.0;02:00:01:100.0;05:00:00:100.0;06:01:00:100.0;}", scene));
    EXPECT_EQ(renderScene(scene, 160, 120).pixels, before.pixels);
}

TEST(PreviewPacketsTest, APacketLogIsAppliedLineByLineAndAWrongLineIsSaid) {
    PreviewScene scene = demo();
    std::string problem;
    ASSERT_TRUE(applyPacketLog("logfile started!\n\n{00:00:00:100.0;}\n{00:00:00:40.0;}\n", "p.log",
                               scene, problem))
        << problem;
    EXPECT_FLOAT_EQ(scene.puppets[0].values[0], 40.0f);  // the last packet wins

    EXPECT_FALSE(applyPacketLog("logfile started!\n\n{00:00:00:1.0;}\n{00:00:00}\n", "p.log", scene,
                                problem));
    EXPECT_EQ(problem, "p.log:4: not a packet: {00:00:00}");
}

TEST(PreviewPacketsTest, CommandsAreCaptionedWhenTheyChangeAndAnAnimationPlaysOnceOnItsRise) {
    PreviewScene scene = demo();
    ASSERT_GE(scene.puppets[0].model.animations.size(), 3u);
    CommandMemory memory;
    struct Step {
        Batch records;
        double seconds;
        std::vector<std::string> captions;
        int animation;  // Toblin's after the step
        double started;
    };
    const std::vector<Step> steps{
        {{{2, 0, 2, 100.0}}, 1.0, {"Animation 2 of Toblin: 100"}, 2, 1.0},
        // Staying above 0 neither says it again nor starts it again.
        {{{2, 0, 2, 100.0}, {0, 0, 0, 10.0}}, 1.5, {}, 2, 1.0},
        {{{2, 0, 2, 0.0}}, 2.0, {"Animation 2 of Toblin: 0"}, 2, 1.0},
        {{{2, 0, 2, 50.0}}, 3.0, {"Animation 2 of Toblin: 50"}, 2, 3.0},
        // No such animation, no such puppet: said, nothing plays.
        {{{2, 0, 9, 100.0}, {2, 7, 0, 100.0}},
         4.0,
         {"Animation 9 of Toblin: 100", "Animation 0 of puppet 7: 100"},
         2,
         3.0},
        {{{5, 1, 0, 100.0}, {6, 1, 0, 1.0}, {7, 1, 3, -20.5}, {4, 0, 0, 1.0}, {3, 0, 0, 5.0}},
         5.0,
         {"Sound 1: 100", "Camera view 1: 1", "Camera move 3: -20.5", "Change of scene: 1"},
         2,
         3.0},
    };
    for (std::size_t s = 0; s < steps.size(); ++s) {
        std::vector<std::string> captions;
        applyRecords(steps[s].records, scene, memory, steps[s].seconds, captions);
        EXPECT_EQ(captions, steps[s].captions) << "step " << s;
        EXPECT_EQ(scene.puppets[0].animation, steps[s].animation) << "step " << s;
        EXPECT_DOUBLE_EQ(scene.puppets[0].animationStart, steps[s].started) << "step " << s;
    }
    // The bow runs its second (its length) and the puppet is back at its joints.
    EXPECT_FALSE(animationDone(scene.puppets[0], 3.5));
    EXPECT_TRUE(animationDone(scene.puppets[0], 4.1));
}

}  // namespace
}  // namespace gantrix::preview
