// Where a GXS save lands on real folders: the exact name the user chose beside names that differ
// only in case, symbolic links written through, and the temporary files killed saves left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "controller/files/files_test_support.h"
#include "controller/files/save_target.h"
#include "controller/files/settings_info.h"
#include "controller/files/settings_test_support.h"

namespace gantrix {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempFolder;

constexpr char kSaved[] = "<?xml version=\"1.0\"?>\n<gxs><scene file=\"show.ssf\"/></gxs>\n";

// A settings document as Save builds it, ready to be written.
class GxsSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(settings.Read());
        ASSERT_TRUE(settings.SetSceneFile("show.ssf"));
    }

    std::vector<std::string> namesIn(const std::string& sub = "") const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(fs::path(folder.path()) / sub))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder folder;
    testing::ProgramSettings settings{folder.write("empty.gxs", "<gxs/>")};
};

// A process id that surely runs no more: a child that has ended and been reaped.
pid_t endedProcess() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST_F(GxsSaveTest, TheChosenNameIsWrittenAsItStandsBesideNamesThatDifferInCase) {
    folder.write("dog.gxs", "lower");
    folder.write("DOG.GXS", "upper");
    ASSERT_TRUE(settings.save(folder.file("Dog.gxs")));
    EXPECT_EQ(readFile(folder.file("Dog.gxs")), kSaved);
    EXPECT_EQ(readFile(folder.file("dog.gxs")), "lower");
    EXPECT_EQ(readFile(folder.file("DOG.GXS")), "upper");
}

TEST_F(GxsSaveTest, SavingOverASymbolicLinkReplacesTheFileItLeadsTo) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // (link, what it names)
        std::string saveTo;
        std::string target;  // relative to the folder
        bool targetExists;
    };
    const std::string absoluteStore = folder.file("store");
    const Case cases[] = {
        {"relative link into another folder",
         {{"show.gxs", "store/Show.gxs"}},
         "show.gxs",
         "store/Show.gxs",
         true},
        {"absolute link",
         {{"abs.gxs", absoluteStore + "/Show.gxs"}},
         "abs.gxs",
         "store/Show.gxs",
         true},
        {"chain of two links, the second relative to its own folder",
         {{"first.gxs", "store/second.gxs"}, {"store/second.gxs", "Show.gxs"}},
         "first.gxs",
         "store/Show.gxs",
         true},
        {"link to a file not made yet",
         {{"new.gxs", "store/New.gxs"}},
         "new.gxs",
         "store/New.gxs",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder.file("store"));
        fs::create_directory(folder.file("store"));
        folder.write("store/Show.gxs", "old contents");
        folder.write("store/show.gxs", "neighbour");  // differs from the target only in case
        ASSERT_EQ(::chmod(folder.file("store/Show.gxs").c_str(), 0640), 0);
        for (const auto& [link, named] : c.links) fs::create_symlink(named, folder.file(link));

        ASSERT_TRUE(settings.save(folder.file(c.saveTo)));
        EXPECT_EQ(readFile(folder.file(c.target)), kSaved);
        EXPECT_EQ(readFile(folder.file("store/show.gxs")), "neighbour");
        for (const auto& [link, named] : c.links) {
            EXPECT_TRUE(fs::is_symlink(folder.file(link))) << link;
            EXPECT_EQ(fs::read_symlink(folder.file(link)).string(), named);
        }
        struct stat info {};
        ASSERT_EQ(::stat(folder.file(c.target).c_str(), &info), 0);
        if (c.targetExists) {
            EXPECT_EQ(info.st_mode & 07777, 0640u);  // the target's own permissions
        }
        // The temporary file went beside the target and is gone; nothing was left beside a link.
        for (const std::string& name : namesIn("store"))
            EXPECT_EQ(name.find(kSaveTemporaryPrefix), std::string::npos) << name;
        for (const auto& [link, named] : c.links) fs::remove(folder.file(link));
    }
}

TEST_F(GxsSaveTest, ALinkLoopWritesNothing) {
    fs::create_symlink("b.gxs", folder.file("a.gxs"));
    fs::create_symlink("a.gxs", folder.file("b.gxs"));
    EXPECT_FALSE(settings.save(folder.file("a.gxs")));
    EXPECT_TRUE(fs::is_symlink(folder.file("a.gxs")));
    EXPECT_TRUE(fs::is_symlink(folder.file("b.gxs")));
    EXPECT_EQ(namesIn(), (std::vector<std::string>{"a.gxs", "b.gxs", "empty.gxs"}));
}

TEST_F(GxsSaveTest, TemporaryFilesOfKilledSavesOfTheSameTargetGoAtTheNextSave) {
    const std::string ended = std::to_string(endedProcess());
    const std::string mine = std::to_string(::getpid());
    const std::string prefix(kSaveTemporaryPrefix);
    const std::vector<std::string> stale = {
        prefix + "show.gxs." + ended + ".a8Kq2Z",  // its process has ended
    };
    const std::vector<std::string> kept = {
        prefix + "show.gxs." + mine + ".b8Kq2Z",      // this process's, young: it may be saving
        prefix + "show.gxs.1.c8Kq2Z",                 // a running process's save, still young
        prefix + "show.gxs.1." + ended + ".d8Kq2Z",   // another target: "show.gxs.1"
        prefix + "Show.gxs." + ended + ".e8Kq2Z",     // another target: "Show.gxs"
        prefix + "show.gxs." + ended + ".long-tail",  // not a name a save makes
        "show.gxs." + ended + ".f8Kq2Z",              // no prefix
    };
    const std::string old = prefix + "show.gxs.1.g8Kq2Z";  // a running process's, but hours old
    for (const std::string& name : stale) folder.write(name, "half");
    for (const std::string& name : kept) folder.write(name, "half");
    folder.write(old, "half");
    fs::last_write_time(folder.file(old), fs::file_time_type::clock::now() - std::chrono::hours(2));
    folder.write("show.gxs", "old contents");

    ASSERT_TRUE(settings.save(folder.file("show.gxs")));
    EXPECT_EQ(readFile(folder.file("show.gxs")), kSaved);
    std::vector<std::string> expected = kept;
    expected.push_back("empty.gxs");
    expected.push_back("show.gxs");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(), expected);
}

}  // namespace
}  // namespace gantrix
