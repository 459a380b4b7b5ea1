/*
 * Checks the scene document through its public methods, mostly by saving to or writing a file in a
 * temporary folder, loading it and comparing the fields. The exact saved text is compared as well
 * as the loaded values, because a save and load that were wrong in the same way would still agree
 * with each other. Other tests feed hand-written XML to pin what a load accepts and refuses, and
 * edit the lists in memory to pin how ids follow positions. Each test builds its own documents, so
 * their order does not matter.
 */
#include "filemanager/ssf/ssf_document.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "filemanager/common/temp_folder_for_tests.h"
#include "filemanager/common/testing/document_test_support.h"

namespace toblins {
namespace {

using testing::ExpectEachLoadRefused;
using testing::RefusedText;
using testing::TempFolder;

// Leaves Id empty, since AddSound overwrites it with the position. The type comes first because it
// decides how the file path is stored.
clsSound sound(const std::string& type, const std::string& file, const std::string& name = "s") {
    clsSound s;
    s.TypeSound = type;
    s.File = file;
    s.Name = name;
    return s;
}

TEST(SsfDocumentTest, NewItemsHaveTheirDefaults) {
    const clsPuppet p;
    EXPECT_EQ(p.PositionX + p.PositionY + p.PositionZ, "0.00.00.0");
    EXPECT_EQ(p.ScaleX + p.ScaleY + p.ScaleZ, "1.01.01.0");
    EXPECT_EQ(p.OrientationX + p.OrientationY + p.OrientationZ, "0.00.00.0");
    EXPECT_EQ(p.Id + p.RGM, "");
    EXPECT_EQ(clsSound().TypeSound, "sound");
    const clsCamera c;
    EXPECT_EQ(c.PositionX + c.OrientationZ + c.Id + c.Name, "0.00.0");
}

TEST(SsfDocumentTest, SavesTheFormatAndLoadsItBack) {
    TempFolder temp;
    clsSSF ssf;
    ssf.SetWorld("..\\rez\\worlds\\stage");
    ssf.SetMainCamera("1");
    ssf.SetNickname("Main & stage");
    ssf.SetServer("thespar.local");
    ssf.SetPort("6000");
    clsPuppet dog;
    // In these literals "\\" is one backslash, so the document holds single ones. Saving doubles
    // them in rgm and file but not in world or name, which the expected text below shows.
    dog.RGM = "..\\rez\\dog.rgm";
    dog.PositionX = "1.5";
    dog.ScaleZ = "2";
    dog.OrientationY = "-90";
    ssf.AddPuppet(dog);
    ssf.AddSound(sound("sound", "..\\rez\\sounds\\bark2.wav", "Bark"));
    ssf.AddSound(sound("dialog", "..\\rez\\sounds\\line12.wav", "Line"));
    clsCamera camera;
    camera.Name = "Wide\\left";
    camera.PositionZ = "-100";
    ssf.AddCamera(camera);
    // AddCamera stored a copy, so renaming this object leaves the first camera as it was.
    // PositionZ is still "-100", which is why both saved cameras have it.
    camera.Name = "Close";
    ssf.AddCamera(camera);
    ASSERT_TRUE(ssf.Save(temp.file("scene.ssf")));

    // The whole text is compared, so attribute order counts, as does the order of the lists:
    // puppets, then sounds, then cameras, whatever order they were added in.
    EXPECT_EQ(
        temp.read("scene.ssf"),
        "<scene world=\"..\\rez\\worlds\\stage\" maincamera=\"1\" "
        "nickname=\"Main &amp; stage\" server=\"thespar.local\" port=\"6000\">"
        "<puppet id=\"0\" rgm=\"..\\\\rez\\\\dog.rgm\" position=\"1.5,0.0,0.0\" "
        "scale=\"1.0,1.0,2\" orientation=\"0.0,-90,0.0\"/>"
        "<sound id=\"0\" name=\"Bark\" type=\"sound\" file=\"..\\\\rez\\\\sounds\\\\bark2.wav\"/>"
        "<sound id=\"1\" name=\"Line\" type=\"dialog\" file=\"..\\\\rez\\\\sounds\\\\line\"/>"
        "<camera id=\"0\" name=\"Wide\\left\" position=\"0.0,0.0,-100\" "
        "orientation=\"0.0,0.0,0.0\"/>"
        "<camera id=\"1\" name=\"Close\" position=\"0.0,0.0,-100\" "
        "orientation=\"0.0,0.0,0.0\"/></scene>\n");

    clsSSF back;
    ASSERT_TRUE(back.Load(temp.file("scene.ssf")));
    EXPECT_EQ(back.World(), "..\\rez\\worlds\\stage");
    EXPECT_EQ(back.MainCamera(), "1");
    EXPECT_EQ(back.Nickname(), "Main & stage");
    EXPECT_EQ(back.Server(), "thespar.local");
    EXPECT_EQ(back.Port(), "6000");
    // Counts are asserted before indexing, because a position outside the list throws instead of
    // giving a readable failure.
    ASSERT_EQ(back.NumPuppets(), 1);
    const clsPuppet& p = back.Puppets(0);
    EXPECT_EQ(p.RGM, "..\\rez\\dog.rgm");
    EXPECT_EQ(
        std::vector<std::string>({p.PositionX, p.PositionY, p.PositionZ, p.ScaleX, p.ScaleY,
                                  p.ScaleZ, p.OrientationX, p.OrientationY, p.OrientationZ}),
        std::vector<std::string>({"1.5", "0.0", "0.0", "1.0", "1.0", "2", "0.0", "-90", "0.0"}));
    ASSERT_EQ(back.NumSounds(), 2);
    EXPECT_EQ(back.Sounds(0).File, "..\\rez\\sounds\\bark2.wav");
    // The round trip is not exact for a dialog: line12.wav is stored as line and comes back as
    // line.wav, the take number lost.
    EXPECT_EQ(back.Sounds(1).File, "..\\rez\\sounds\\line.wav");
    EXPECT_EQ(back.Sounds(1).TypeSound, "dialog");
    EXPECT_EQ(back.Sounds(1).Name, "Line");
    ASSERT_EQ(back.NumCameras(), 2);
    EXPECT_EQ(back.Cameras(0).Name, "Wide\\left");
    EXPECT_EQ(back.Cameras(1).Id, "1");
    EXPECT_EQ(back.Cameras(1).PositionZ, "-100");
}

// Empty values are still written as attributes. For world this matters: a load refuses a root
// without it but accepts an empty one, so a new scene can be read back.
TEST(SsfDocumentTest, EmptySceneIsTheRootWithFiveEmptyAttributes) {
    TempFolder temp;
    ASSERT_TRUE(clsSSF().Save(temp.file("empty.ssf")));
    EXPECT_EQ(temp.read("empty.ssf"),
              "<scene world=\"\" maincamera=\"\" nickname=\"\" server=\"\" port=\"\"/>\n");
    clsSSF back;
    ASSERT_TRUE(back.Load(temp.file("empty.ssf")));
    EXPECT_EQ(back.World() + back.MainCamera() + back.Nickname() + back.Server() + back.Port(), "");
    EXPECT_EQ(back.NumPuppets() + back.NumSounds() + back.NumCameras(), 0);
}

struct SoundFileCase {
    const char* type;
    const char* file;    // as the document holds it
    const char* stored;  // the `file` attribute, backslashes as in the file
    const char* back;    // as read back
};

TEST(SsfDocumentTest, SoundFilesOfDialogsAreStoredWithoutTakeNumberAndExtension) {
    // The digits are dropped backwards from the last dot. For "12.wav" the dot is at 2 and both
    // digits go, leaving nothing. For "v1.2\\line" the dot is also at 2, the 1 goes and v stops
    // the walk, so the rest of the path is lost too. With no dot at all nothing is kept.
    const SoundFileCase cases[] = {
        {"sound", "..\\rez\\sounds\\bark2.wav", "..\\\\rez\\\\sounds\\\\bark2.wav",
         "..\\rez\\sounds\\bark2.wav"},
        {"dialog", "..\\rez\\sounds\\line12.wav", "..\\\\rez\\\\sounds\\\\line",
         "..\\rez\\sounds\\line.wav"},
        {"dialog", "..\\rez\\sounds\\hello.wav", "..\\\\rez\\\\sounds\\\\hello",
         "..\\rez\\sounds\\hello.wav"},
        // Any type other than "sound" (case-sensitive) is a dialog, and keeps its type text.
        {"music", "a\\tune3.wav", "a\\\\tune", "a\\tune.wav"},
        {"Sound", "x7.wav", "x", "x.wav"},
        {"dialog", "12.wav", "", ".wav"},
        {"dialog", "v1.2\\line", "v", "v.wav"},  // the last "." decides
        {"dialog", "", "", ".wav"},
    };
    TempFolder temp;
    for (const auto& c : cases) {
        clsSSF ssf;
        ssf.AddSound(sound(c.type, c.file));
        ASSERT_TRUE(ssf.Save(temp.file("s.ssf")));
        // The closing quote is part of the search, so a stored text with a leftover digit or
        // extension does not match.
        EXPECT_NE(temp.read("s.ssf").find(std::string("file=\"") + c.stored + "\""),
                  std::string::npos)
            << c.file << " in " << temp.read("s.ssf");
        clsSSF back;
        ASSERT_TRUE(back.Load(temp.file("s.ssf")));
        ASSERT_EQ(back.NumSounds(), 1);
        EXPECT_EQ(back.Sounds(0).File, c.back) << c.file;
        EXPECT_EQ(back.Sounds(0).TypeSound, c.type);
    }
}

TEST(SsfDocumentTest, LoadsWhatTheFormatAllows) {
    TempFolder temp;
    // The root's name is free and only world is required. Line breaks and indentation between
    // elements do not count as text. Tag names are case-sensitive: Puppet has no attributes and
    // would fail the load if it were read as a puppet, but it is skipped like light.
    temp.write("lenient.ssf",
               "<stage world=\"w\">\n"
               "  <puppet id=\"5\" rgm=\"a\\\\\\\\b\" position=\"1,2,3,4\" scale=\",0.0,0.0\" "
               "orientation=\",,\"/>\n"
               "  <Puppet/><light id=\"0\"/>\n"
               "  <puppet id=\"7\" rgm=\"\" position=\"0,0,0\" scale=\"1,1,1\" "
               "orientation=\"0,0,0\"/>\n"
               "</stage>");
    clsSSF ssf;
    ASSERT_TRUE(ssf.Load(temp.file("lenient.ssf")));
    EXPECT_EQ(ssf.World(), "w");
    EXPECT_EQ(ssf.MainCamera() + ssf.Nickname() + ssf.Server() + ssf.Port(), "");
    ASSERT_EQ(ssf.NumPuppets(), 2);
    const clsPuppet& p = ssf.Puppets(0);
    EXPECT_EQ(p.RGM, "a\\\\b");  // four backslashes in the file are two in the document
    EXPECT_EQ(p.PositionX, "1");
    EXPECT_EQ(p.PositionY, "2");
    // The third component takes everything after the second comma, further commas included.
    EXPECT_EQ(p.PositionZ, "3,4");
    EXPECT_EQ(p.ScaleX, "");
    EXPECT_EQ(p.ScaleY, "0.0");
    // Ids are kept as read until a deletion renumbers the items after it.
    EXPECT_EQ(ssf.Puppets(0).Id, "5");
    EXPECT_EQ(ssf.Puppets(1).Id, "7");
    clsPuppet added;
    // The new item gets its position, 2, whatever ids were loaded before it. Deleting item 0 then
    // renumbers from there: "7" becomes "0" and "2" becomes "1".
    ssf.AddPuppet(added);
    EXPECT_EQ(ssf.Puppets(2).Id, "2");
    ssf.DeletePuppet(0);
    EXPECT_EQ(ssf.Puppets(0).Id, "0");
    EXPECT_EQ(ssf.Puppets(1).Id, "1");
}

TEST(SsfDocumentTest, LoadFailsForEachMissingRequirement) {
    // Apart from the fault its label names, each text is meant to be loadable, so a refusal points
    // to that one rule. Keep this when adding a case.
    const std::vector<RefusedText> cases = {
        {"no world", "<scene maincamera=\"\"/>"},
        {"comment", "<scene world=\"w\">\n  <!-- c -->\n</scene>"},
        {"processing instruction", "<scene world=\"w\"><?x?></scene>"},
        {"text", "<scene world=\"w\">x</scene>"},
        {"position with one comma",
         "<scene world=\"w\"><puppet id=\"0\" rgm=\"r\" position=\"1,2\" scale=\"1,1,1\" "
         "orientation=\"0,0,0\"/></scene>"},
        {"camera orientation without comma",
         "<scene world=\"w\"><camera id=\"0\" name=\"c\" position=\"0,0,0\" "
         "orientation=\"0\"/></scene>"},
        {"puppet without rgm",
         "<scene world=\"w\"><puppet id=\"0\" position=\"0,0,0\" scale=\"1,1,1\" "
         "orientation=\"0,0,0\"/></scene>"},
        {"puppet without scale",
         "<scene world=\"w\"><puppet id=\"0\" rgm=\"r\" position=\"0,0,0\" "
         "orientation=\"0,0,0\"/></scene>"},
        {"sound without type",
         "<scene world=\"w\"><sound id=\"0\" name=\"n\" file=\"f\"/></scene>"},
        {"sound without file",
         "<scene world=\"w\"><sound id=\"0\" name=\"n\" type=\"sound\"/></scene>"},
        {"sound without id",
         "<scene world=\"w\"><sound name=\"n\" type=\"sound\" file=\"f\"/></scene>"},
        {"camera without name",
         "<scene world=\"w\"><camera id=\"0\" position=\"0,0,0\" orientation=\"0,0,0\"/></scene>"},
        {"not well-formed", "<scene world=\"w\">"},
    };
    TempFolder temp;
    ExpectEachLoadRefused<clsSSF>(temp, "bad.ssf", "missing.ssf", cases);
}

TEST(SsfDocumentTest, AddAndDeleteKeepIdsEqualToPositions) {
    clsSSF ssf;
    for (int i = 0; i < 4; ++i) {
        clsPuppet p;
        p.Id = "x";
        // RGM records the original position. After item 0 is deleted, the item at i must carry i +
        // 1 here but i as its Id, which shows that the items moved and were renumbered.
        p.RGM = std::to_string(i);
        ssf.AddPuppet(p);
    }
    EXPECT_EQ(ssf.Puppets(3).Id, "3");
    ssf.DeletePuppet(0);
    ASSERT_EQ(ssf.NumPuppets(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ssf.Puppets(i).Id, std::to_string(i));
        EXPECT_EQ(ssf.Puppets(i).RGM, std::to_string(i + 1));
    }
    for (const char* name : {"a", "b", "c"}) {
        ssf.AddSound(sound("sound", "f", name));
        clsCamera c;
        c.Name = name;
        ssf.AddCamera(c);
    }
    // "2" is the id of camera c. Deleting camera 0 makes c number 1, yet the main camera text
    // stays "2", which then matches no camera in the list.
    ssf.SetMainCamera("2");
    ssf.DeleteSound(1);
    ssf.DeleteCamera(0);
    EXPECT_EQ(ssf.Sounds(1).Name, "c");
    EXPECT_EQ(ssf.Sounds(1).Id, "1");
    EXPECT_EQ(ssf.Cameras(0).Name, "b");
    EXPECT_EQ(ssf.Cameras(0).Id, "0");
    EXPECT_EQ(ssf.MainCamera(), "2") << "the main camera is left as it is";
    // Two cameras are left, so 2 is the first position past the end.
    EXPECT_THROW(ssf.DeleteCamera(2), std::out_of_range);
    // The cast to an unsigned size turns -1 into a huge index, which the bounds check rejects.
    EXPECT_THROW(ssf.Sounds(-1), std::out_of_range);
    EXPECT_THROW(ssf.Puppets(3), std::out_of_range);
}

TEST(SsfDocumentTest, LoadingAgainHoldsOnlyTheSecondFile) {
    TempFolder temp;
    temp.write("one.ssf",
               "<scene world=\"w\"><sound id=\"0\" name=\"n\" type=\"sound\" file=\"f\"/>"
               "<camera id=\"0\" name=\"c\" position=\"0,0,0\" orientation=\"0,0,0\"/></scene>");
    clsSSF ssf;
    ASSERT_TRUE(ssf.Load(temp.file("one.ssf")));
    // The same file serves twice: if the lists were not cleared, the counts would be 2.
    ASSERT_TRUE(ssf.Load(temp.file("one.ssf")));
    EXPECT_EQ(ssf.NumSounds(), 1);
    EXPECT_EQ(ssf.NumCameras(), 1);
}

TEST(SsfDocumentTest, AFailedSaveReportsFalseAndKeepsThePreviousFile) {
    TempFolder temp;
    clsSSF ssf;
    ssf.SetWorld("w");
    ASSERT_TRUE(ssf.Save(temp.file("scene.ssf")));
    const std::string previous = temp.read("scene.ssf");
    // XML 1.0 cannot hold this control character, so the document cannot be written.
    ssf.SetNickname(std::string("\x01"));
    EXPECT_FALSE(ssf.Save(temp.file("scene.ssf")));
    EXPECT_EQ(temp.read("scene.ssf"), previous);
    // A save does not create the missing folder.
    EXPECT_FALSE(ssf.Save(temp.file("missing/scene.ssf")));
}

// Saving "Dog.ssf" once overwrote "dog.ssf" and replaced a symbolic link by a plain file.
TEST(SsfDocumentTest, SaveWritesTheFileTheUserNamedAndWritesThroughLinks) {
    // Save takes the path as given, while Load first resolves it, so only saving is exercised for
    // the exact name.
    clsSSF ssf;
    ssf.SetWorld("..\\rez\\worlds\\castle");
    ssf.SetPort("6000");
    ssf.AddPuppet(clsPuppet());
    testing::ExpectSaveWritesTheNamedFile(ssf, ".ssf");
}

}  // namespace
}  // namespace toblins
