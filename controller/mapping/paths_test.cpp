/*
 * Checks the path helpers in two ways: splitting and the base folder work on plain text, while the
 * lookup needs real folders and files. For that, the LocalPath fixture makes a small mixed-case
 * tree in a temporary folder before each of its tests, which then ask for entries in lower case
 * and with backslashes. Expected paths start from the same root, so the results do not depend on
 * where that folder lies.
 */
#include "controller/mapping/paths.h"
#include "tools/testing/temp_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace gantrix {
namespace {

struct SplitCase {
    const char* path;
    const char* folder;
    const char* name;
};

TEST(Paths, FolderOfAndFileNameOfSplitAtTheLastSeparatorOfEitherKind) {
    const SplitCase cases[] = {
        {"C:\\show\\scene.ssf", "C:\\show", "scene.ssf"},
        {"/home/a/show/dog.rgm", "/home/a/show", "dog.rgm"},
        {"C:\\show/mixed\\dog.rgm", "C:\\show/mixed", "dog.rgm"},
        {"dog.rgm", "", "dog.rgm"},
        {"", "", ""},
        {"C:\\show\\", "C:\\show", ""},
        {"/dog.rgm", "", "dog.rgm"},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(folderOf(c.path), c.folder) << c.path;
        EXPECT_EQ(fileNameOf(c.path), c.name) << c.path;
    }
}

TEST(Paths, BaseFolderIsTheBeginningUpToTheThirdLastSeparator) {
    EXPECT_EQ(baseFolderOf("C:\\show\\graphics\\joystick\\joy-but-0.bmp"), "C:\\show\\");
    EXPECT_EQ(baseFolderOf("/srv/show/graphics/joystick/midi0.bmp"), "/srv/show/");
    EXPECT_EQ(baseFolderOf("/graphics/joystick/midi0.bmp"), "/");
    // Too short to name a folder above "graphics\joystick": no base folder.
    EXPECT_EQ(baseFolderOf("/joystick/midi0.bmp"), "");
    EXPECT_EQ(baseFolderOf("midi0.bmp"), "");
}

class LocalPath : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(root / "Show" / "Icons");
        std::ofstream(root / "Show" / "Icons" / "Dog.BMP") << "BM";
    }
    test_services::TempFolder temp{"paths"};
    // Must stay below temp: members are initialised in the order they are declared, and this one
    // reads temp.path().
    std::filesystem::path root{temp.path()};
};

TEST_F(LocalPath, BackslashRunsBecomeOneSlashAndCaseIsFoundOnDisk) {
    // The escapes stand for runs of two, two and one backslashes, each of which has to become a
    // single slash.
    const std::string stored = root.string() + "\\\\show\\\\icons\\dog.bmp";
    EXPECT_EQ(localPath(stored), (root / "Show" / "Icons" / "Dog.BMP").string());
}

TEST_F(LocalPath, MissingComponentsStayAsWritten) {
    const std::string stored = root.string() + "\\show\\Missing\\cat.bmp";
    // The existing "Show" still takes its spelling from the disk, although the components after it
    // are missing.
    EXPECT_EQ(localPath(stored), root.string() + "/Show/Missing/cat.bmp");
}

// The file manager lowers every letter of a stored path ("übung" for "Übung"); the lookup must fold
// letters beyond ASCII the same way.
TEST_F(LocalPath, FoldsLettersBeyondAscii) {
    // The literal is split because a hex escape swallows every hex digit that follows, and the "b"
    // of "bung" is one.
    std::filesystem::create_directories(root /
                                        "\xC3\x9C"
                                        "bung");
    std::ofstream(root /
                  "\xC3\x9C"
                  "bung" /
                  "\xCE\xA3ka.bmp")
        << "BM";
    // Small sigma differs from the capital in both bytes (CF 83 against CE A3), so changing one
    // byte of a letter would not be enough.
    const std::string stored = root.string() +
                               "\\\xC3\xBC"
                               "bung\\\xCF\x83ka.bmp";
    EXPECT_EQ(localPath(stored), (root /
                                  "\xC3\x9C"
                                  "bung" /
                                  "\xCE\xA3ka.bmp")
                                     .string());
}

TEST(LocalPathPlain, RelativePathsAndForwardSlashesPassThrough) {
    EXPECT_EQ(localPath("graphics\\joystick\\none-such.bmp"), "graphics/joystick/none-such.bmp");
    EXPECT_EQ(localPath("/no/such/file"), "/no/such/file");
}

}  // namespace
}  // namespace gantrix
