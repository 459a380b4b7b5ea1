// The named OSC addresses of a scene, from the same labels the tree shows.
#include "controller/session/scene_target_names.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "controller/mapping/target_numbering.h"
#include "tools/testing/temp_folder.h"

namespace gantrix {
namespace {

void writeFile(const std::string& path, const std::string& text) {
    // The stream is a temporary, so the file is closed when this statement ends and can be read
    // straight afterwards. Binary mode writes the text byte for byte.
    std::ofstream(path, std::ios::binary) << text;
}

// Two puppets of one model and two joints with one description: each target its own address.
TEST(SceneTargetNamesTest, EveryPartOfTheSceneHasItsOwnAddress) {
    test_services::TempFolder folder{"scene-names"};
    const std::string work = folder.path();
    // Joints 0 and 1 share a description to force a numbered address, and the slash in "Walk/run"
    // would split an OSC address if it were kept. Animation 1 has the same id as joint 1, so only
    // the action tells their keys apart.
    writeFile(
        work + "/bob.rgm",
        R"(<rgm name="Bob" type="model" model="" texture="" icon="">)"
        R"(<joint id="0" node="head" min="0" max="1" vector="0,1,0" action="rotate" desc="Turn"/>)"
        R"(<joint id="1" node="arm" min="0" max="1" vector="0,1,0" action="rotate" desc="Turn"/>)"
        R"(<joint id="2" node="root" min="0" max="1" vector="0,1,0" action="translate" desc="Walk/run"/>)"
        R"(<animation id="1" name="Wave hello"/></rgm>)");
    // Both puppets point to a folder this test never makes; they are found because only the file
    // name is looked up in `work`.
    writeFile(
        work + "/stage.ssf",
        R"(<scene world="w" maincamera="0" nickname="n" server="127.0.0.1" port="6000">)"
        R"(<puppet id="0" rgm="..\\rez\\bob.rgm" position="0,0,0" scale="1,1,1" orientation="0,0,0"/>)"
        R"(<puppet id="1" rgm="..\\rez\\bob.rgm" position="0,0,0" scale="1,1,1" orientation="0,0,0"/>)"
        R"(<sound id="0" name="Door bell" type="sound" file="bell.wav"/>)"
        R"(<camera id="3" name="Wide shot" position="0,0,0" orientation="0,0,0"/></scene>)");

    const auto names = sceneTargetNames(work + "/stage.ssf", work);
    ASSERT_NE(names, nullptr);
    // a, b and c are the key's action, object and joint. Numbering runs on across puppets of one
    // name: the first Bob takes Turn and Turn_2, so the second gets Turn_3 and Turn_4.
    const struct {
        int32_t a, b, c;
        const char* address;
    } expected[] = {
        {kRotateJoint, 0, 0, "/Bob/Turn"},
        {kRotateJoint, 0, 1, "/Bob/Turn_2"},
        {kTranslateJoint, 0, 2, "/Bob/Walk_run"},
        {kPlayAnimation, 0, 1, "/Bob/Wave_hello"},
        {kRotateJoint, 1, 0, "/Bob/Turn_3"},  // the second Bob
        {kRotateJoint, 1, 1, "/Bob/Turn_4"},
        {kPlayAnimation, 1, 1, "/Bob/Wave_hello_2"},
        {kPlaySound, 0, 0, "/Sounds/Door_bell"},
        {kCameraView, 3, 0, "/Camera_views/Wide_shot"},
        {kChangeScene, 0, 0, "/Scene/Change_of_scene"},
        {kMoveCamera, 0, 2, "/Camera/Rotate_up_down"},
        {kMoveCamera, 1, 5, "/Camera/Right"},
    };
    for (const auto& e : expected) {
        const std::string* address = names->find(e.a, e.b, e.c);
        // Stops the test before a null address is dereferenced below, and prints which address was
        // expected.
        ASSERT_NE(address, nullptr) << e.address;
        EXPECT_EQ(*address, e.address);
    }
}

TEST(SceneTargetNamesTest, AnUnreadableSceneStillNamesTheSceneWideParts) {
    const auto names = sceneTargetNames("/no/such/stage.ssf", "/no/such");
    ASSERT_NE(names, nullptr);
    ASSERT_NE(names->find(kMoveCamera, 1, 0), nullptr);
    EXPECT_EQ(*names->find(kMoveCamera, 1, 0), "/Camera/Forward");
    // With no puppet read there is no joint entry, and find() answers null for such a key.
    EXPECT_EQ(names->find(kRotateJoint, 0, 0), nullptr);
}

}  // namespace
}  // namespace gantrix
