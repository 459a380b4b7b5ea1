/*
 * Pins down what identifies a target: the kind that each joint action text maps to, the fixed
 * scene and camera tree, and the length limit of labels. The tree is flattened into one string in
 * the order it is walked, so a changed number, text or position shows up in a single comparison.
 */
#include "controller/mapping/target_numbering.h"

#include <gtest/gtest.h>

#include <string>

#include "controller/mapping/controllable_part.h"

namespace gantrix {
namespace {

TEST(TargetNumbering, JointActionTextsMapExactlyAndCaseSensitively) {
    // The last four texts cover the fallback: wrong case, a light word without its channel and
    // empty text all give a rotation.
    const std::pair<const char*, TargetAction> cases[] = {
        {"rotate", kRotateJoint},         {"translate", kTranslateJoint},
        {"change-light-r", kChangeLight}, {"change-light-g", kChangeLight},
        {"change-light-b", kChangeLight}, {"change-light-radius", kChangeLight},
        {"Rotate", kRotateJoint},         {"Translate", kRotateJoint},
        {"change-light", kRotateJoint},   {"", kRotateJoint},
    };
    for (const auto& [text, action] : cases) EXPECT_EQ(actionOfJoint(text), action) << text;
}

TEST(TargetNumbering, SceneAndCameraLeavesCarryTheirFixedNumbers) {
    std::string seen;
    for (const FixedTopLevel& top : fixedTopLevels()) {
        for (const FixedGroup& group : top.groups) {
            for (const FixedLeaf& leaf : group.leaves) {
                seen += std::string(top.text) + "/" + group.text + "/" + leaf.text + "=" +
                        std::to_string(leaf.action) + "," + std::to_string(leaf.object) + "," +
                        std::to_string(leaf.joint) + ";";
            }
        }
    }
    EXPECT_EQ(seen,
              "Scene/Scene/Change of scene=4,0,0;"
              "Camera/Rotation/Rotate=7,0,0;Camera/Rotation/Roll=7,0,1;"
              "Camera/Rotation/Rotate up/down=7,0,2;"
              "Camera/Translation/Forward=7,1,0;Camera/Translation/Backward=7,1,1;"
              "Camera/Translation/Up=7,1,2;Camera/Translation/Down=7,1,3;"
              "Camera/Translation/Left=7,1,4;Camera/Translation/Right=7,1,5;");
}

TEST(TargetNumbering, LabelsAreCutTo99BytesWithoutSplittingACharacter) {
    EXPECT_EQ(cutLabel(std::string(99, 'a')), std::string(99, 'a'));
    EXPECT_EQ(cutLabel(std::string(150, 'a')), std::string(99, 'a'));
    // 98 plain bytes and then a two-byte character that would straddle the limit.
    const std::string straddling = std::string(98, 'a') + "\xC3\xA9" + "tail";
    // The cut at 99 would fall on the second byte, 0xA9. As that is a continuation byte, cutText()
    // steps back to 98 and drops the whole character.
    EXPECT_EQ(cutLabel(straddling), std::string(98, 'a'));
}

}  // namespace
}  // namespace gantrix
