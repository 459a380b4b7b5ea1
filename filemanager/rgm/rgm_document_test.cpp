/*
 * Exercises clsRGM through real files in a temporary folder: documents are built with two small
 * helpers, saved, compared byte for byte with the expected XML and loaded back. The fixture makes
 * the folder Puppets the base folder before each test, so stored paths are expected relative to it
 * and loaded paths with it in front. Other tests load hand-written texts, lenient and refused, and
 * check how ids behave when entries are added or deleted.
 */
#include "filemanager/rgm/rgm_document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "filemanager/common/paths.h"
#include "filemanager/common/temp_folder_for_tests.h"
#include "filemanager/common/testing/document_test_support.h"

namespace toblins {
namespace {

using testing::ExpectEachLoadRefused;
using testing::RefusedText;
using testing::TempFolder;

// Gives a joint that turns about the X axis between -90 and 90. Its Id stays empty because
// AddJoint overwrites it with the position in the list.
clsJoint joint(const std::string& node, const std::string& desc) {
    clsJoint j;
    j.Node = node;
    j.Min = "-90.0";
    j.Max = "90.0";
    j.VectorX = "1.0";
    j.VectorY = "0.0";
    j.VectorZ = "0.0";
    j.Action = "rotate";
    j.Description = desc;
    return j;
}

// Anim is filled too, for example model_Bark for Bark, so that a round trip can prove that Save
// leaves it out.
clsAnimation animation(const std::string& id, const std::string& name) {
    clsAnimation a;
    a.Id = id;
    a.Name = name;
    a.Anim = "model_" + name;
    return a;
}

// Every test works in its own folder, which is the run's base folder ("<temp>/Puppets/").
class RgmDocumentTest : public ::testing::Test {
protected:
    // The base folder is reached through free functions and so outlives a fixture; it is cleared
    // here and in TearDown to keep one test's folder out of the next. The file dog.rgm need not
    // exist yet, but its folder is created first.
    void SetUp() override {
        std::filesystem::create_directories(temp.file("Puppets"));
        ClearBaseFolder();
        SetBaseFolderFrom(temp.file("Puppets/dog.rgm"));
        base = BaseFolder();
    }
    void TearDown() override { ClearBaseFolder(); }

    std::string Rgm(const std::string& name) const { return temp.file("Puppets/" + name); }
    void WriteRgm(const std::string& name, const std::string& text) const {
        temp.write("Puppets/" + name, text);
    }

    TempFolder temp;
    std::string base;
};

TEST_F(RgmDocumentTest, SavesTheFormatAndLoadsItBack) {
    clsRGM rgm;
    rgm.SetName("Dog & \"Rex\"");
    rgm.SetModel(temp.file("Models/Dog.ltb"));
    rgm.SetTexture(temp.file("Puppets/Tex/Dog.dtx"));
    rgm.SetIcon("");
    rgm.AddJoint(joint("head", "rotate head"));
    clsJoint tail = joint("tail", "No Name");
    tail.Action = "translate";
    tail.VectorX = "0.0";
    tail.VectorZ = "1.0";
    tail.Min = "abc";  // texts are never checked as numbers
    rgm.AddJoint(tail);
    rgm.AddAnimation(animation("4", "Bark"));
    rgm.AddAnimation(animation("1", ""));
    ASSERT_TRUE(rgm.Save(Rgm("dog.rgm")));

    // Four backslashes in this literal are two in the file, the doubled form that storedPath
    // writes. Models lies beside Puppets, so Models/Dog.ltb is stored with a leading .. step,
    // while Puppets/Tex/Dog.dtx just loses the base. The empty icon still gets its attribute, and
    // the animations keep the ids 4 and 1 in the order they were added.
    EXPECT_EQ(temp.read("Puppets/dog.rgm"),
              "<rgm name=\"Dog &amp; &quot;Rex&quot;\" type=\"model\" "
              "model=\"..\\\\models\\\\dog.ltb\" texture=\"tex\\\\dog.dtx\" icon=\"\">"
              "<joint id=\"0\" node=\"head\" min=\"-90.0\" max=\"90.0\" vector=\"1.0,0.0,0.0\" "
              "action=\"rotate\" desc=\"rotate head\"/>"
              "<joint id=\"1\" node=\"tail\" min=\"abc\" max=\"90.0\" vector=\"0.0,0.0,1.0\" "
              "action=\"translate\" desc=\"No Name\"/>"
              "<animation id=\"4\" name=\"Bark\"/><animation id=\"1\" name=\"\"/></rgm>\n");

    clsRGM back;
    ASSERT_TRUE(back.Load(Rgm("dog.rgm")));
    EXPECT_EQ(back.Name(), "Dog & \"Rex\"");
    // Stored paths come back behind the base folder, in the stored (lower-case) form.
    EXPECT_EQ(back.Model(), base + "..\\models\\dog.ltb");
    EXPECT_EQ(back.Texture(), base + "tex\\dog.dtx");
    // fullPath of an empty text would give the base folder itself; Read tests for an empty icon
    // first, so it comes back empty.
    EXPECT_EQ(back.Icon(), "");
    ASSERT_EQ(back.NumJoints(), 2);
    for (int i = 0; i < 2; ++i) {
        const clsJoint& a = rgm.Joints(i);
        const clsJoint& b = back.Joints(i);
        EXPECT_EQ(std::tie(a.Id, a.Node, a.Min, a.Max, a.VectorX, a.VectorY, a.VectorZ, a.Action,
                           a.Description),
                  std::tie(b.Id, b.Node, b.Min, b.Max, b.VectorX, b.VectorY, b.VectorZ, b.Action,
                           b.Description))
            << i;
    }
    ASSERT_EQ(back.NumAnimations(), 2);
    EXPECT_EQ(back.Animations(0).Id, "4");
    EXPECT_EQ(back.Animations(0).Name, "Bark");
    EXPECT_EQ(back.Animations(0).Anim, "") << "the model's own name is never stored";
    EXPECT_EQ(back.Animations(1).Id, "1");

    // Saving what was read writes the same file again.
    const std::string first = temp.read("Puppets/dog.rgm");
    // Works because storedPath takes off again the base folder that fullPath put in front.
    ASSERT_TRUE(back.Save(Rgm("again.rgm")));
    EXPECT_EQ(temp.read("Puppets/again.rgm"), first);
}

// Save starts from a root with separate start and end tags, yet a root without children is written
// as one self-closing tag. Its five attributes are there even when texture and icon are empty.
TEST_F(RgmDocumentTest, ADocumentWithoutEntriesIsTheRootAloneAndReadsBackTheSame) {
    clsRGM rgm;
    rgm.SetName("Empty");
    rgm.SetModel(base + "..\\models\\dog.ltb");  // as a loaded document holds it
    ASSERT_TRUE(rgm.Save(Rgm("empty.rgm")));
    EXPECT_EQ(temp.read("Puppets/empty.rgm"),
              "<rgm name=\"Empty\" type=\"model\" model=\"..\\\\models\\\\dog.ltb\" texture=\"\" "
              "icon=\"\"/>\n");
    clsRGM back;
    ASSERT_TRUE(back.Load(Rgm("empty.rgm")));
    EXPECT_EQ(back.Name(), "Empty");
    EXPECT_EQ(back.Model(), rgm.Model());
    EXPECT_EQ(back.Texture(), "");
    EXPECT_EQ(back.Icon(), "");
    EXPECT_EQ(back.NumJoints(), 0);
    EXPECT_EQ(back.NumAnimations(), 0);
}

// Shows what Read lets pass: a root of another name, no type attribute, line breaks and blanks
// between elements, unknown tags and empty limits. The blanks must not arrive as text nodes,
// because Read refuses a child that is not an element.
TEST_F(RgmDocumentTest, LoadsWhatTheFormatAllows) {
    WriteRgm(
        "lenient.rgm",
        "<?xml version=\"1.0\"?>\n<puppet name=\"N\" model=\"..\\\\m.ltb\" icon=\"\">\n"
        "  <joint id=\"5\" node=\"a\" min=\"1\" max=\"2\" vector=\"1,2,3,4\" action=\"rotate\" "
        "desc=\"A\"/>\n"
        "  <Joint id=\"x\"/><other/>\n"
        "  <joint id=\"9\" node=\"b\" min=\"\" max=\"\" vector=\",,\" action=\"x\" desc=\"\"/>\n"
        "  <animation id=\"7\" name=\"walk\"/>\n"
        "</puppet>\n");
    clsRGM rgm;
    ASSERT_TRUE(rgm.Load(Rgm("lenient.rgm")));
    EXPECT_EQ(rgm.Model(), base + "..\\m.ltb");
    EXPECT_EQ(rgm.Texture(), "");   // absent
    EXPECT_EQ(rgm.Icon(), "");      // empty
    ASSERT_EQ(rgm.NumJoints(), 2);  // <Joint> and <other> are skipped
    EXPECT_EQ(rgm.Joints(0).VectorX, "1");
    EXPECT_EQ(rgm.Joints(0).VectorY, "2");
    // The vector is split at its first two commas only, so 1,2,3,4 gives 1, 2 and the rest 3,4.
    // The text ,, of the next joint still counts as three parts, all empty.
    EXPECT_EQ(rgm.Joints(0).VectorZ, "3,4");
    EXPECT_EQ(rgm.Joints(1).VectorX, "");
    EXPECT_EQ(rgm.Joints(1).VectorZ, "");
    // Ids read from the file stay until a deletion renumbers the joints after it.
    EXPECT_EQ(rgm.Joints(0).Id, "5");
    EXPECT_EQ(rgm.Joints(1).Id, "9");
    rgm.DeleteJoint(0);
    EXPECT_EQ(rgm.Joints(0).Id, "0");
    EXPECT_EQ(rgm.Joints(0).Node, "b");
    ASSERT_EQ(rgm.NumAnimations(), 1);
    EXPECT_EQ(rgm.Animations(0).Id, "7");
}

TEST_F(RgmDocumentTest, LoadFailsForEachMissingRequirement) {
    // The seven attributes that readJoint demands. The loop below builds one case for each,
    // leaving that one out and keeping the other six.
    const std::string jointAttributes[] = {"id=\"0\"",  "node=\"n\"",       "min=\"1\"",
                                           "max=\"2\"", "vector=\"1,0,0\"", "action=\"r\"",
                                           "desc=\"d\""};
    // Each text has one defect. The comment stands between a complete joint and a complete
    // animation, so that nothing else can be the reason for the refusal.
    std::vector<RefusedText> cases = {
        {"no name", "<rgm model=\"m\"/>"},
        {"no model", "<rgm name=\"n\"/>"},
        {"comment between joints",
         "<rgm name=\"n\" model=\"m\"><joint id=\"0\" node=\"n\" min=\"1\" max=\"2\" "
         "vector=\"1,0,0\" action=\"r\" desc=\"d\"/><!-- c --><animation id=\"0\" name=\"a\"/>"
         "</rgm>"},
        {"processing instruction", "<rgm name=\"n\" model=\"m\"><?x y?></rgm>"},
        {"text", "<rgm name=\"n\" model=\"m\">text</rgm>"},
        {"vector with one comma",
         "<rgm name=\"n\" model=\"m\"><joint id=\"0\" node=\"n\" min=\"1\" max=\"2\" "
         "vector=\"1.0,0.0\" action=\"r\" desc=\"d\"/></rgm>"},
        {"animation without id", "<rgm name=\"n\" model=\"m\"><animation name=\"a\"/></rgm>"},
        {"animation without name", "<rgm name=\"n\" model=\"m\"><animation id=\"0\"/></rgm>"},
        {"not well-formed", "<rgm name=\"n\" model=\"m\">"},
    };
    for (std::size_t left = 0; left < std::size(jointAttributes); ++left) {
        std::string attributes;
        for (std::size_t k = 0; k < std::size(jointAttributes); ++k) {
            if (k != left) {
                attributes += " " + jointAttributes[k];
            }
        }
        cases.push_back({"joint without " + jointAttributes[left],
                         "<rgm name=\"n\" model=\"m\"><joint" + attributes + "/></rgm>"});
    }
    ExpectEachLoadRefused<clsRGM>(temp, "Puppets/bad.rgm", "Puppets/missing.rgm", cases);
}

TEST_F(RgmDocumentTest, JointIdsFollowPositionsAnimationIdsNeverChange) {
    clsRGM rgm;
    for (const char* name : {"A", "B", "C"}) {
        clsJoint j = joint(name, name);
        j.Id = "99";  // replaced by the position
        rgm.AddJoint(j);
    }
    EXPECT_EQ(rgm.Joints(2).Id, "2");
    rgm.DeleteJoint(1);
    ASSERT_EQ(rgm.NumJoints(), 2);
    EXPECT_EQ(rgm.Joints(0).Id, "0");
    EXPECT_EQ(rgm.Joints(1).Node, "C");
    EXPECT_EQ(rgm.Joints(1).Id, "1");

    rgm.AddAnimation(animation("4", "first"));
    rgm.AddAnimation(animation("7", "second"));
    // The remaining animation keeps 7 although it now stands at position 0: the Id is an index in
    // the model's list, not in this one.
    rgm.DeleteAnimation(0);
    ASSERT_EQ(rgm.NumAnimations(), 1);
    EXPECT_EQ(rgm.Animations(0).Id, "7");

    // Entries are reached by reference: the editor changes them in place.
    rgm.Joints(0).Description = "changed";
    EXPECT_EQ(rgm.Joints(0).Description, "changed");

    // Two joints and one animation are left, so 2 and 1 are the first positions past the ends. The
    // -1 is caught before checkPosition converts it to an unsigned number.
    EXPECT_THROW(rgm.Joints(2), std::out_of_range);
    EXPECT_THROW(rgm.DeleteJoint(-1), std::out_of_range);
    EXPECT_THROW(rgm.DeleteAnimation(1), std::out_of_range);
}

TEST_F(RgmDocumentTest, AFailedSaveReportsFalseAndKeepsThePreviousFile) {
    clsRGM rgm;
    rgm.SetName("Dog");
    rgm.SetModel(temp.file("Models/Dog.ltb"));
    ASSERT_TRUE(rgm.Save(Rgm("dog.rgm")));
    const std::string previous = temp.read("Puppets/dog.rgm");

    clsJoint broken = joint("head", std::string("bell\x07"));  // XML cannot hold it
    rgm.AddJoint(broken);
    // Save builds the whole document in memory and touches the target only in its last step, so a
    // refusal on the way leaves the earlier bytes in place.
    EXPECT_FALSE(rgm.Save(Rgm("dog.rgm")));
    EXPECT_EQ(temp.read("Puppets/dog.rgm"), previous);

    EXPECT_FALSE(rgm.Save(temp.file("missing/dog.rgm")));
}

// Loads twice into one object. The second file has no texture, icon or animation, so whatever Read
// did not reset would still hold a value of the first.
TEST_F(RgmDocumentTest, LoadingAgainReplacesEverythingFromTheEarlierFile) {
    WriteRgm("full.rgm",
             "<rgm name=\"a\" model=\"m\" texture=\"t.dtx\" icon=\"i.bmp\">"
             "<animation id=\"0\" name=\"x\"/></rgm>");
    WriteRgm("bare.rgm", "<rgm name=\"b\" model=\"m\"/>");
    clsRGM rgm;
    ASSERT_TRUE(rgm.Load(Rgm("full.rgm")));
    EXPECT_EQ(rgm.Icon(), base + "i.bmp");
    ASSERT_TRUE(rgm.Load(Rgm("bare.rgm")));
    EXPECT_EQ(rgm.Texture(), "");
    EXPECT_EQ(rgm.Icon(), "");
    EXPECT_EQ(rgm.NumAnimations(), 0);
}

// Load looks the path up through ResolveStoredPath, which matters where file names are
// case-sensitive: stored paths are lower case, but the file on disk may be Dog.rgm.
TEST_F(RgmDocumentTest, OpensAFileNamedInAnotherLetterCase) {
    WriteRgm("Dog.rgm", "<rgm name=\"d\" model=\"m\"/>");
    clsRGM rgm;
    ASSERT_TRUE(rgm.Load(base + "dog.rgm"));
    EXPECT_EQ(rgm.Name(), "d");
}

// Saving "Dog.rgm" once overwrote "dog.rgm" and replaced a symbolic link by a plain file.
TEST_F(RgmDocumentTest, SaveWritesTheFileTheUserNamedAndWritesThroughLinks) {
    clsRGM rgm;
    rgm.SetName("Dog");
    rgm.SetModel(temp.file("Models/Dog.ltb"));
    rgm.AddJoint(joint("head", "Head"));
    // Unlike Load, Save hands the path on without a letter-case lookup.
    testing::ExpectSaveWritesTheNamedFile(rgm, ".rgm");
}

}  // namespace
}  // namespace toblins
