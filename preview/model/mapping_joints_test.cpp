// A mapping's joints as the pose reads them, through the controller's reader.
#include "preview/model/mapping_joints.h"

#include <gtest/gtest.h>

#include "tools/testing/temp_folder.h"

namespace gantrix::preview {
namespace {

TEST(MappingJointsTest, ReadsEveryJointWithItsLimitsAxisAndAction) {
    std::vector<JointRule> joints;
    std::string error;
    ASSERT_TRUE(readMappingJoints(std::string(GANTRIX_DEMO_FOLDER) + "/toblin.rgm", joints, error))
        << error;
    // An ASSERT, because the checks below index up to joints[5] and must not run on a shorter
    // list.
    ASSERT_EQ(joints.size(), 6u);
    EXPECT_EQ(joints[1].id, 1);
    EXPECT_EQ(joints[1].node, "head");
    EXPECT_FLOAT_EQ(joints[1].min, -20.0f);
    EXPECT_FLOAT_EQ(joints[1].max, 30.0f);
    EXPECT_FLOAT_EQ(joints[1].vector.x, 1.0f);
    EXPECT_EQ(joints[1].action, JointAction::Rotate);
    // The last joint covers the other action, so both branches of the conversion are exercised by
    // one file.
    EXPECT_EQ(joints[5].node, "root");
    EXPECT_EQ(joints[5].action, JointAction::Translate);
    EXPECT_FLOAT_EQ(joints[5].vector.z, 1.0f);
}

TEST(MappingJointsTest, AnUnknownActionOrAnUnreadableFileIsSaid) {
    test_services::TempFolder folder("preview-joints");
    // Everything but the action "spin" has the usual form, so the refusal comes from the action
    // check and not from reading the file.
    const std::string path = folder.write(
        "bad.rgm",
        R"(<rgm name="X" type="model" model="m.ltb" texture="" icon="">)"
        R"(<joint id="3" node="head" min="0" max="1" vector="0,1,0" action="spin" desc="d"/></rgm>)");
    std::vector<JointRule> joints;
    std::string error;
    EXPECT_FALSE(readMappingJoints(path, joints, error));
    // The message starts with the file's full path, so only the part after it is searched for.
    EXPECT_NE(error.find("joint 3 (head): action \"spin\" is neither rotate nor translate"),
              std::string::npos)
        << error;
    EXPECT_TRUE(joints.empty());

    // Nothing was written under this name, so the reader fails before there is a joint to look at.
    EXPECT_FALSE(readMappingJoints(folder.file("none.rgm"), joints, error));
    EXPECT_NE(error.find("none.rgm: not a readable puppet mapping"), std::string::npos) << error;
}

}  // namespace
}  // namespace gantrix::preview
