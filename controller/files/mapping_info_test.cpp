/*
 * Exercises the mapping reader through its public calls: each test writes a small document into a
 * temporary folder, reads it and compares the copied records with the expected ones. Where output
 * matters, Read runs inside stdoutOf, which pins both the silence of a successful read and the
 * message for a wrong root. The cases centre on what is easy to break: attribute order, dropped
 * items, narrowed ids, refused indexes and cut texts.
 */
#include "controller/files/mapping_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller/files/files_test_support.h"

namespace gantrix {
namespace {

using testing::stdoutOf;
using testing::TempFolder;

// A mapping as the file manager writes it (no declaration, no blanks), with a comment and an
// unknown element added, which the controller skips although the file manager would not.
const char kDog[] =
    R"(<rgm name="Dog" type="model" model="..\\models\\dog.ltb" texture="..\\skins\\dog.dtx" )"
    R"(icon="..\\icons\\dog.bmp">)"
    R"(<joint id="0" node="Head" min="-90.0" max="90.0" vector="1.0,0.0,1.0" action="rotate" desc="Nod"/>)"
    R"(<!-- tail -->)"
    R"(<joint id="1" node="Tail" min="-45.5" max="1e1" vector="0.0,1.0,0.0" action="translate" desc="Wag"/>)"
    R"(<bone id="9"/>)"
    R"(<animation id="4" name="Sit"/>)"
    R"(<animation id="7" name="Jump"/>)"
    R"(</rgm>)";

TEST(MappingInfo, ReadsHeaderJointsAndAnimationsInFileOrder) {
    TempFolder folder;
    MappingInfo mapping(folder.write("dog.rgm", kDog));
    // The comment and the bone element in the document must be passed over silently, without a
    // message and without failing the read.
    EXPECT_EQ(stdoutOf([&] { EXPECT_TRUE(mapping.Read()); }), "");

    MappingHeader header;
    ASSERT_TRUE(mapping.GetHeader(header));
    EXPECT_STREQ(header.name, "Dog");
    EXPECT_STREQ(header.type, "model");
    // Paths come out exactly as stored, backslashes still doubled.
    EXPECT_STREQ(header.model, "..\\\\models\\\\dog.ltb");
    // The four backslashes of this literal are two characters, the same two that the raw string
    // above puts into the file.
    EXPECT_STREQ(header.texture, "..\\\\skins\\\\dog.dtx");
    EXPECT_STREQ(header.icon, "..\\\\icons\\\\dog.bmp");

    ASSERT_EQ(mapping.NumJoints(), 2u);
    JointInfo joint;
    ASSERT_TRUE(mapping.GetJoint(joint, 0));
    EXPECT_EQ(joint.id, 0);
    EXPECT_STREQ(joint.node, "Head");
    EXPECT_FLOAT_EQ(joint.min, -90.0f);
    EXPECT_FLOAT_EQ(joint.max, 90.0f);
    EXPECT_FLOAT_EQ(joint.vector.x, 1.0f);
    EXPECT_FLOAT_EQ(joint.vector.y, 0.0f);
    EXPECT_FLOAT_EQ(joint.vector.z, 1.0f);
    EXPECT_STREQ(joint.action, "rotate");
    EXPECT_STREQ(joint.desc, "Nod");
    ASSERT_TRUE(mapping.GetJoint(joint, 1));
    EXPECT_EQ(joint.id, 1);
    EXPECT_FLOAT_EQ(joint.min, -45.5f);
    // The file says "1e1", so this also pins that a limit may be written with an exponent.
    EXPECT_FLOAT_EQ(joint.max, 10.0f);
    EXPECT_STREQ(joint.action, "translate");

    ASSERT_EQ(mapping.NumAnimations(), 2u);
    AnimationInfo animation;
    ASSERT_TRUE(mapping.GetAnimation(animation, 0));
    // The ids 4 and 7 sit at positions 0 and 1: the getter takes a list position, not an id.
    EXPECT_EQ(animation.id, 4);
    EXPECT_STREQ(animation.name, "Sit");
    ASSERT_TRUE(mapping.GetAnimation(animation, 1));
    EXPECT_EQ(animation.id, 7);
    EXPECT_STREQ(animation.name, "Jump");
}

// The root name is compared with its case, so "RGM" and "Rgm" fail just as "scene" does. The
// documents are otherwise well formed and hold a complete animation, which shows that nothing
// below a refused root is read.
TEST(MappingInfo, RejectsAnyRootNameButRgm) {
    for (const char* root : {"RGM", "scene", "Rgm"}) {
        TempFolder folder;
        MappingInfo mapping(folder.write(
            "x.rgm",
            std::string("<") + root + R"( name="n"><animation id="1" name="a"/></)" + root + ">"));
        // Starts as true so that the check below can pass only if Read itself returned false.
        bool read = true;
        EXPECT_EQ(stdoutOf([&] { read = mapping.Read(); }), "Document is invalid!\n") << root;
        EXPECT_FALSE(read);
        EXPECT_EQ(mapping.NumAnimations(), 0u);
        MappingHeader header;
        mapping.GetHeader(header);
        EXPECT_STREQ(header.name, "");
    }
}

// The type, second in the reading order, is missing here. Model, texture and icon are present in
// the file and still stay empty, because the reader returns at the first gap.
TEST(MappingInfo, HeaderStopsAtItsFirstAbsentAttribute) {
    TempFolder folder;
    MappingInfo mapping(
        folder.write("h.rgm", R"(<rgm name="Dog" model="m" texture="t" icon="i"/>)"));
    // A header cut short is no failure: Read still returns true.
    ASSERT_TRUE(mapping.Read());
    MappingHeader header;
    mapping.GetHeader(header);
    EXPECT_STREQ(header.name, "Dog");
    EXPECT_STREQ(header.type, "");
    EXPECT_STREQ(header.model, "");
    EXPECT_STREQ(header.texture, "");
    EXPECT_STREQ(header.icon, "");
}

// The number ends at the first character that is not a digit, so "12abc" gives 12, and a text
// without a leading number gives 0. Then the low 16 bits are kept: 70000 - 65536 = 4464, while
// 65535 has all sixteen bits set and reads as -1.
TEST(MappingInfo, JointIdIsTheLowSixteenBitsOfTheLeadingDecimalNumber) {
    struct Case {
        const char* id;
        int16_t expected;
    };
    for (const Case& c : {Case{"3x", 3}, Case{"70000", 4464}, Case{"12abc", 12}, Case{"abc", 0},
                          Case{"65535", -1}, Case{" -2", -2}}) {
        TempFolder folder;
        // The animation names its attributes in the opposite order to the reader, which shows that
        // they are looked up by name; the file may hold them in another order.
        MappingInfo mapping(folder.write(
            "i.rgm", std::string(R"(<rgm name="n"><joint id=")") + c.id +
                         R"(" node="n" min="0" max="1" vector="1,0,0" action="rotate" desc="d"/>)"
                         R"(<animation name="a" id=")" +
                         c.id + R"("/></rgm>)"));
        ASSERT_TRUE(mapping.Read());
        JointInfo joint;
        AnimationInfo animation;
        // Even the id "abc" must leave a record behind: a text that is no number counts as 0 and
        // does not drop the item, unlike an absent id.
        ASSERT_TRUE(mapping.GetJoint(joint, 0)) << c.id;
        ASSERT_TRUE(mapping.GetAnimation(animation, 0)) << c.id;
        EXPECT_EQ(joint.id, c.expected) << "id \"" << c.id << "\"";
        EXPECT_EQ(animation.id, c.expected) << "id \"" << c.id << "\"";
    }
}

// Of the six joints only ids 0 and 5 survive: 1 has a vector of two numbers, 2 has no desc, 3 no
// vector and 4 no limits. Joint 5 therefore lands at index 1.
TEST(MappingInfo, DroppedJointsLetLaterJointsMoveUp) {
    TempFolder folder;
    MappingInfo mapping(folder.write("d.rgm", R"(<rgm name="n">
        <joint id="0" node="a" min="0" max="1" vector="1,0,0" action="rotate" desc="first"/>
        <joint id="1" node="b" min="0" max="1" vector="1.0,0.0" action="rotate" desc="two parts"/>
        <joint id="2" node="c" min="0" max="1" vector="1,0,0" action="rotate"/>
        <joint id="3" node="d" min="0" max="1" action="rotate" desc="no vector"/>
        <joint id="4" node="e" vector="1,0,0" action="rotate" desc="no limits"/>
        <joint id="5" node="f" min="low" max="" vector="0,0,1" action="rotate" desc="last"/>
        <animation id="1"/>
        <animation name="no id"/>
        <animation id="2" name="kept"/>
    </rgm>)"));
    // Items are dropped without a message, and the read as a whole still succeeds.
    EXPECT_EQ(stdoutOf([&] { EXPECT_TRUE(mapping.Read()); }), "");
    ASSERT_EQ(mapping.NumJoints(), 2u);
    JointInfo joint;
    // The result can go unchecked because the count of two was asserted just above.
    mapping.GetJoint(joint, 0);
    EXPECT_STREQ(joint.desc, "first");
    mapping.GetJoint(joint, 1);
    EXPECT_STREQ(joint.desc, "last");
    EXPECT_EQ(joint.id, 5);
    // Limits that do not start with a number are not checked; the record starts with zeros.
    EXPECT_FLOAT_EQ(joint.min, 0.0f);
    EXPECT_FLOAT_EQ(joint.max, 0.0f);
    // The first animation lacks a name and the second an id, so only the third is kept.
    ASSERT_EQ(mapping.NumAnimations(), 1u);
    AnimationInfo animation;
    mapping.GetAnimation(animation, 0);
    EXPECT_STREQ(animation.name, "kept");
}

// The group element matches neither item name and is skipped together with its content, so the
// nested animation does not count.
TEST(MappingInfo, OnlyDirectChildrenOfTheRootAreItems) {
    TempFolder folder;
    MappingInfo mapping(
        folder.write("n.rgm", R"(<rgm name="n"><group><animation id="1" name="nested"/></group>)"
                              R"(<animation id="2" name="direct"/></rgm>)"));
    ASSERT_TRUE(mapping.Read());
    ASSERT_EQ(mapping.NumAnimations(), 1u);
    AnimationInfo animation;
    mapping.GetAnimation(animation, 0);
    EXPECT_STREQ(animation.name, "direct");
}

// With two joints the valid indexes are 0 and 1, so 2 is the first one refused. The 99 put into
// each record beforehand would be overwritten if a getter copied before checking the index.
TEST(MappingInfo, IndexEqualToTheCountFailsAndLeavesTheRecordUntouched) {
    TempFolder folder;
    MappingInfo mapping(folder.write("dog.rgm", kDog));
    ASSERT_TRUE(mapping.Read());
    JointInfo joint;
    joint.id = 99;
    EXPECT_FALSE(mapping.GetJoint(joint, mapping.NumJoints()));
    EXPECT_EQ(joint.id, 99);
    AnimationInfo animation;
    animation.id = 99;
    EXPECT_FALSE(mapping.GetAnimation(animation, mapping.NumAnimations()));
    EXPECT_EQ(animation.id, 99);
}

TEST(MappingInfo, TextsLongerThanTheirFieldsAreCutAtACharacterBoundary) {
    TempFolder folder;
    std::string name = "x";
    for (int i = 0; i < 40; ++i) name += "\xE2\x82\xAC";  // 121 bytes: x and forty €
    MappingInfo mapping(
        folder.write("l.rgm", "<rgm name=\"" + name + "\" type=\"" + name + "\"/>"));
    ASSERT_TRUE(mapping.Read());
    MappingHeader header;
    mapping.GetHeader(header);
    // The cut starts at byte 63, inside the twenty-first euro sign, which occupies bytes 61 to 63.
    // It moves back two bytes to that sign's first byte, leaving 1 + 20 * 3 = 61 bytes.
    EXPECT_EQ(std::string(header.name), name.substr(0, 1 + 3 * 20));  // 64 bytes hold 63: 61 whole
    // Here byte 31 is already the first byte of the eleventh euro sign, so the cut does not move:
    // 1 + 10 * 3 = 31.
    EXPECT_EQ(std::string(header.type), name.substr(0, 1 + 3 * 10));  // 32 bytes hold 31 exactly
}

}  // namespace
}  // namespace gantrix
