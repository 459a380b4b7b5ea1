#include "filemanager/common/paths.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>

#include "filemanager/common/atomic_file.h"
#include "filemanager/common/temp_folder_for_tests.h"

namespace toblins {
namespace {

using testing::TempFolder;

struct SplitCase {
    const char* path;
    const char* folder;
    const char* name;
};

TEST(PathsTest, FolderOfAndFileNameOfSplitAtTheLastSeparatorOfEitherKind) {
    const SplitCase cases[] = {
        {"dog.rgm", "", "dog.rgm"},
        {"", "", ""},
        {"C:\\a\\b\\c.rgm", "C:\\a\\b\\", "c.rgm"},
        {"C:\\a\\b\\", "C:\\a\\b\\", ""},
        {"/home/a/show/dog.rgm", "/home/a/show/", "dog.rgm"},
        {"/home/a/show\\..\\rez\\dog.rgm", "/home/a/show\\..\\rez\\", "dog.rgm"},
        {"..\\rez\\dog.rgm", "..\\rez\\", "dog.rgm"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
        EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
    }
}

struct RelativeCase {
    const char* base;
    const char* path;
    const char* relative;
};

TEST(PathsTest, MakeRelativeWritesThePathFromTheBaseInLowerCaseWithBackslashes) {
    const RelativeCase cases[] = {
        // The format's own examples.
        {"C:\\Game\\Rez\\Puppets\\", "C:\\Game\\Rez\\Models\\Dog.ltb", "..\\models\\dog.ltb"},
        {"C:\\Game\\Rez\\Puppets\\", "C:\\Game\\Rez\\Puppets\\Dog.ltb", "dog.ltb"},
        {"C:\\Game\\Rez\\Puppets\\", "C:\\Game\\Rez\\Puppets\\Tex\\Dog.dtx", "tex\\dog.dtx"},
        {"", "C:\\Game\\Dog.ltb", "c:\\game\\dog.ltb"},
        // Names that differ only inside: the common part ends at the last shared separator.
        {"C:\\Game\\Ab\\X\\", "C:\\Game\\Ac\\X\\f.dtx", "..\\..\\ac\\x\\f.dtx"},
        // A base without its final backslash gives the same result.
        {"C:\\Game\\Rez\\Puppets", "C:\\Game\\Rez\\Models\\Dog.ltb", "..\\models\\dog.ltb"},
        // A folder path loses its final backslash.
        {"C:\\Game\\Rez\\Puppets\\", "C:\\Game\\Rez\\Models\\", "..\\models"},
        // Letter case is ignored in the comparison.
        {"c:\\GAME\\rez\\", "C:\\game\\REZ\\Dog.ltb", "dog.ltb"},
        // Letters beyond ASCII are lowered too ("Übung" was kept with its capital).
        {"C:\\Show\\",
         "C:\\Show\\\xC3\x9C"
         "bung\\X.ltb",
         "\xC3\xBC"
         "bung\\x.ltb"},
        {"C:\\\xC3\x9C"
         "BUNG\\Puppets\\",
         "C:\\\xC3\xBC"
         "bung\\\xCE\xA3\xCE\xA4\\A.ltb",
         "..\\\xCF\x83\xCF\x84\\a.ltb"},
        // Bytes that are not UTF-8 are kept; ASCII letters around them still fold.
        {"C:\\Show\\",
         "C:\\Show\\A\xFF"
         "B.ltb",
         "a\xFF"
         "b.ltb"},
        {"C:\\Game\\Rez\\", "C:\\Game\\Rez\\", ""},
        {"C:\\Game\\Rez\\Puppets\\", "", ""},
        // Linux paths from a file dialog, stored in the backslash form.
        {"/home/a/show/puppets/", "/home/a/show/models/Dog.ltb", "..\\models\\dog.ltb"},
        {"/home/a/show/", "/home/a/show/tex/Dog.dtx", "tex\\dog.dtx"},
        {"/home/a/show/puppets/", "/mnt/b/dog.ltb", "..\\..\\..\\..\\mnt\\b\\dog.ltb"},
        // A path composed from the base folder and a stored path comes back to the stored path.
        {"/home/a/show/puppets/", "/home/a/show/puppets/..\\models\\dog.ltb",
         "..\\models\\dog.ltb"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MakeRelative(c.path, c.base), c.relative) << c.base << " | " << c.path;
    }
}

TEST(PathsTest, BackslashDoublingIsUndoneByPairs) {
    EXPECT_EQ(DoubleBackslashes("..\\models\\dog.ltb"), "..\\\\models\\\\dog.ltb");
    EXPECT_EQ(SingleBackslashes("..\\\\models\\\\dog.ltb"), "..\\models\\dog.ltb");
    EXPECT_EQ(DoubleBackslashes(""), "");
    // Three backslashes hold one pair and one single one.
    EXPECT_EQ(SingleBackslashes("a\\\\\\b"), "a\\\\b");
    EXPECT_EQ(SingleBackslashes("a\\b"), "a\\b");
    for (const char* text : {"\\\\server\\share\\x", "a\\\\\\b", "no separators", "\\"}) {
        EXPECT_EQ(SingleBackslashes(DoubleBackslashes(text)), text);
    }
}

TEST(PathsTest, BaseFolderIsSetOnceByTheFirstChosenFile) {
    ClearBaseFolder();
    EXPECT_EQ(BaseFolder(), "");
    EXPECT_FALSE(SetBaseFolderFrom("dog.rgm"));  // no folder in it: stays empty
    EXPECT_EQ(BaseFolder(), "");
    EXPECT_TRUE(SetBaseFolderFrom("/home/a/show/dog.rgm"));
    EXPECT_EQ(BaseFolder(), "/home/a/show/");
    EXPECT_FALSE(SetBaseFolderFrom("/elsewhere/cat.ssf"));
    EXPECT_EQ(BaseFolder(), "/home/a/show/");
    ClearBaseFolder();
}

TEST(ResolveStoredPathTest, TranslatesSeparatorsAndFindsComponentsIgnoringCase) {
    TempFolder temp;
    temp.write("Rez/Models/Dog.ltb", "x");
    temp.write("Rez/Puppets/dog.rgm", "x");
    const std::string root = temp.path() + "/";

    EXPECT_EQ(ResolveStoredPath(root + "Rez/Models/Dog.ltb"), root + "Rez/Models/Dog.ltb");
    EXPECT_EQ(ResolveStoredPath(root + "rez\\models\\dog.ltb"), root + "Rez/Models/Dog.ltb");
    EXPECT_EQ(ResolveStoredPath(root + "rez\\\\models\\\\dog.ltb"), root + "Rez/Models/Dog.ltb");
    // A stored relative path behind the base folder, as the RGM document composes it.
    EXPECT_EQ(ResolveStoredPath(root + "Rez/Puppets/..\\models\\dog.ltb"),
              root + "Rez/Puppets/../Models/Dog.ltb");
    // Missing components are kept as given, so a new file can be named.
    EXPECT_EQ(ResolveStoredPath(root + "rez\\puppets\\Cat.rgm"), root + "Rez/Puppets/Cat.rgm");
    EXPECT_EQ(ResolveStoredPath(root + "nothing\\Here\\x.rgm"), root + "nothing/Here/x.rgm");
    EXPECT_EQ(ResolveStoredPath(root + "rez\\"), root + "Rez/");
}

// A stored path lowered beyond ASCII ("übung") must find the folder "Übung" on disk.
TEST(ResolveStoredPathTest, FoldsEveryLetterLikeMakeRelative) {
    TempFolder temp;
    temp.write(
        "\xC3\x9C"
        "bung/\xCE\xA3ka.ltb",
        "x");
    const std::string root = temp.path() + "/";
    const std::string stored = MakeRelative(root +
                                                "\xC3\x9C"
                                                "bung/\xCE\xA3ka.ltb",
                                            root);
    EXPECT_EQ(stored,
              "\xC3\xBC"
              "bung\\\xCF\x83ka.ltb");
    EXPECT_EQ(ResolveStoredPath(root + stored), root +
                                                    "\xC3\x9C"
                                                    "bung/\xCE\xA3ka.ltb");
}

TEST(ResolveStoredPathTest, PrefersTheExactCaseAndElseTheFirstNameInByteOrder) {
    TempFolder temp;
    temp.write("show/Dog.rgm", "1");
    temp.write("show/dog.rgm", "2");
    temp.write("show/DOG.RGM", "3");
    const std::string root = temp.path() + "/";
    EXPECT_EQ(ResolveStoredPath(root + "show\\dog.rgm"), root + "show/dog.rgm");
    EXPECT_EQ(ResolveStoredPath(root + "show\\Dog.rgm"), root + "show/Dog.rgm");
    EXPECT_EQ(ResolveStoredPath(root + "show\\dOg.rgm"), root + "show/DOG.RGM");
}

TEST(ReplaceFileAtomicallyTest, WritesAndReplacesWholeFilesKeepingPermissions) {
    TempFolder temp;
    const std::string path = temp.file("scene.ssf");
    ASSERT_TRUE(ReplaceFileAtomically(path, "first"));
    EXPECT_EQ(temp.read("scene.ssf"), "first");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(ReplaceFileAtomically(path, "second, longer"));
    EXPECT_EQ(temp.read("scene.ssf"), "second, longer");
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path() + "/"),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(ReplaceFileAtomicallyTest, AFailedWriteLeavesThePreviousFileWhole) {
    TempFolder temp;
    const std::string path = temp.file("puppet.rgm");
    const std::string previous(4096, 'p');
    ASSERT_TRUE(ReplaceFileAtomically(path, previous));

    // The file size limit makes the write fail half-way, as a full disk would.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = ReplaceFileAtomically(path, std::string(8192, 'n'));
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(temp.read("puppet.rgm"), previous);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path() + "/"),
                            std::filesystem::directory_iterator()),
              1)
        << "the temporary file must be removed";
}

TEST(ReplaceFileAtomicallyTest, FailsForAMissingFolderOrAFolderInThePlaceOfTheFile) {
    TempFolder temp;
    EXPECT_FALSE(ReplaceFileAtomically(temp.file("missing/puppet.rgm"), "x"));
    std::filesystem::create_directory(temp.file("taken"));
    EXPECT_FALSE(ReplaceFileAtomically(temp.file("taken"), "x"));
    EXPECT_TRUE(std::filesystem::is_directory(temp.file("taken")));
    EXPECT_FALSE(ReplaceFileAtomically((temp.path() + "/"), "x"));
}

}  // namespace
}  // namespace toblins
