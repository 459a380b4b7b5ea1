/*
 * Checks how a performance document is written to a file, read back and renumbered. Tests compare
 * the exact text on disk as well as the loaded fields, because the two differ: scene paths have
 * their backslashes doubled in the file, while the main world is written as it stands. Scene ids
 * are kept as read on loading, but adding or deleting assigns them from list positions. The
 * failure tests expect refused input to give false and a failed save to leave the earlier file
 * whole.
 */
#include "filemanager/rgd/rgd_document.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <stdexcept>
#include <string>

#include "filemanager/common/temp_folder_for_tests.h"
#include "filemanager/common/testing/document_test_support.h"

namespace toblins {
namespace {

using testing::ExpectEachLoadRefused;
using testing::RefusedText;
using testing::TempFolder;

// Leaves Id empty, since AddScene overwrites it with the scene's position in the list.
clsScene scene(const std::string& name, const std::string& ssf) {
    clsScene s;
    s.Name = name;
    s.SSF = ssf;
    return s;
}

TEST(RgdDocumentTest, SavesTheFormatAndLoadsItBack) {
    TempFolder temp;
    clsRGD rgd;
    rgd.SetTitle("The \"Ant\" Show");
    rgd.SetMainWorld("..\\rez\\worlds\\hill");
    rgd.AddScene(scene("Opening", "..\\rez\\open.ssf"));
    // The two backslashes before "end.ssf" become four in the file and two again on loading, so a
    // path that already holds a double one survives the round trip.
    rgd.AddScene(scene("Finale", "..\\rez\\\\end.ssf"));
    ASSERT_TRUE(rgd.Save(temp.file("show.rgd")));
    EXPECT_EQ(temp.read("show.rgd"),
              "<play title=\"The &quot;Ant&quot; Show\" mainworld=\"..\\rez\\worlds\\hill\">"
              "<scene id=\"0\" name=\"Opening\" ssf=\"..\\\\rez\\\\open.ssf\"/>"
              "<scene id=\"1\" name=\"Finale\" ssf=\"..\\\\rez\\\\\\\\end.ssf\"/></play>\n");

    clsRGD back;
    ASSERT_TRUE(back.Load(temp.file("show.rgd")));
    EXPECT_EQ(back.Title(), "The \"Ant\" Show");
    EXPECT_EQ(back.MainWorld(), "..\\rez\\worlds\\hill");
    ASSERT_EQ(back.NumScenes(), 2);
    EXPECT_EQ(back.Scenes(0).Name, "Opening");
    EXPECT_EQ(back.Scenes(0).SSF, "..\\rez\\open.ssf");
    EXPECT_EQ(back.Scenes(1).Id, "1");
    EXPECT_EQ(back.Scenes(1).SSF, "..\\rez\\\\end.ssf");
}

TEST(RgdDocumentTest, EmptyPerformanceRoundTrips) {
    TempFolder temp;
    // Both attributes are written even when empty. The title has to be, because loading accepts an
    // empty title but refuses an absent one.
    ASSERT_TRUE(clsRGD().Save(temp.file("empty.rgd")));
    EXPECT_EQ(temp.read("empty.rgd"), "<play title=\"\" mainworld=\"\"/>\n");
    clsRGD back;
    ASSERT_TRUE(back.Load(temp.file("empty.rgd")));
    EXPECT_EQ(back.Title() + back.MainWorld(), "");
    EXPECT_EQ(back.NumScenes(), 0);
}

TEST(RgdDocumentTest, LoadKeepsFileOrderAndIdsAndSkipsOtherElements) {
    TempFolder temp;
    // The root's name is not checked. "act" and "Scene" are skipped, as tag names are
    // case-sensitive, so the latter's missing name and ssf do no harm. Line breaks between
    // elements do not count as text, which would be refused.
    temp.write("show.rgd",
               "<performance title=\"t\">\n"
               "  <scene id=\"3\" name=\"c\" ssf=\"c.ssf\"/>\n  <act/>\n"
               "  <scene id=\"1\" name=\"a\" ssf=\"a.ssf\"/>\n  <Scene id=\"9\"/>\n"
               "</performance>");
    clsRGD rgd;
    ASSERT_TRUE(rgd.Load(temp.file("show.rgd")));
    EXPECT_EQ(rgd.MainWorld(), "");
    ASSERT_EQ(rgd.NumScenes(), 2);
    EXPECT_EQ(rgd.Scenes(0).Name, "c");
    EXPECT_EQ(rgd.Scenes(0).Id, "3");
    EXPECT_EQ(rgd.Scenes(1).Id, "1");
    // The new Id is the number of scenes before the addition, 2, whatever ids were loaded; the
    // list now holds "3", "1", "2".
    rgd.AddScene(scene("d", "d.ssf"));
    EXPECT_EQ(rgd.Scenes(2).Id, "2");
    // Loading again holds only that file's scenes.
    ASSERT_TRUE(rgd.Load(temp.file("show.rgd")));
    EXPECT_EQ(rgd.NumScenes(), 2);
}

TEST(RgdDocumentTest, LoadFailsForEachMissingRequirement) {
    // Each row breaks one requirement. A comment or text is refused although it is valid XML,
    // because a root child that is no element stops the reading; the last row already fails in the
    // parser.
    const std::vector<RefusedText> cases = {
        {"no title", "<play mainworld=\"w\"/>"},
        {"scene without ssf", "<play title=\"t\"><scene id=\"0\" name=\"n\"/></play>"},
        {"scene without name", "<play title=\"t\"><scene id=\"0\" ssf=\"s\"/></play>"},
        {"scene without id", "<play title=\"t\"><scene name=\"n\" ssf=\"s\"/></play>"},
        {"comment", "<play title=\"t\"><!-- c --></play>"},
        {"text", "<play title=\"t\">x</play>"},
        {"not well-formed", "<play title=\"t\""},
    };
    TempFolder temp;
    ExpectEachLoadRefused<clsRGD>(temp, "bad.rgd", "missing.rgd", cases);
}

TEST(RgdDocumentTest, DeleteRenumbersTheScenesAfterIt) {
    clsRGD rgd;
    for (const char* name : {"a", "b", "c"}) {
        rgd.AddScene(scene(name, ""));
    }
    // "b" and "c" move up to positions 0 and 1 and are renumbered, so the next addition gets "2"
    // without repeating an id.
    rgd.DeleteScene(0);
    ASSERT_EQ(rgd.NumScenes(), 2);
    EXPECT_EQ(rgd.Scenes(0).Name, "b");
    EXPECT_EQ(rgd.Scenes(0).Id, "0");
    EXPECT_EQ(rgd.Scenes(1).Id, "1");
    rgd.AddScene(scene("d", ""));
    EXPECT_EQ(rgd.Scenes(2).Id, "2");
    // Three scenes are held, so 3 is the first position outside the list.
    EXPECT_THROW(rgd.DeleteScene(3), std::out_of_range);
    EXPECT_THROW(rgd.Scenes(3), std::out_of_range);
}

// The write itself fails part way (the file-size limit stands in for a full disk): the previous
// file must survive whole, which only a save that never touches it before the end can promise.
TEST(RgdDocumentTest, AFailedSaveReportsFalseAndKeepsThePreviousFile) {
    TempFolder temp;
    clsRGD rgd;
    rgd.SetTitle("t");
    ASSERT_TRUE(rgd.Save(temp.file("show.rgd")));
    const std::string previous = temp.read("show.rgd");
    // Each scene takes at least 55 bytes, so 200 of them come to about 11,000, well past the
    // 4096-byte limit set below.
    for (int i = 0; i < 200; ++i) {
        rgd.AddScene(scene("scene " + std::to_string(i), "..\\rez\\scene.ssf"));
    }
    struct rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Only the soft limit is lowered; keeping the hard one lets the process raise the limit again
    // afterwards.
    const struct rlimit small { 4096, limit.rlim_max };
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);  // a refused write, not a killed process
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = rgd.Save(temp.file("show.rgd"));
    // Restored before any expectation, so that a failing one cannot leave later tests under the
    // limit. The signal stays ignored until the limit is lifted.
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(temp.read("show.rgd"), previous);

    // A document that cannot be written at all is refused before a byte is written.
    rgd.AddScene(scene(std::string("\x1b"), "s"));
    // The limit is gone by now, so this refusal comes from the escape character in the name, which
    // XML 1.0 does not allow.
    EXPECT_FALSE(rgd.Save(temp.file("show.rgd")));
    EXPECT_EQ(temp.read("show.rgd"), previous);
}

// Saving "Dog.rgd" once overwrote "dog.rgd" and replaced a symbolic link by a plain file.
TEST(RgdDocumentTest, SaveWritesTheFileTheUserNamedAndWritesThroughLinks) {
    clsRGD rgd;
    rgd.SetTitle("Act one");
    rgd.AddScene(scene("opening", "act1.ssf"));
    testing::ExpectSaveWritesTheNamedFile(rgd, ".rgd");
}

}  // namespace
}  // namespace toblins
