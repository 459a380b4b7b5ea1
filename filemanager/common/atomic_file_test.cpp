#include "filemanager/common/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "filemanager/common/temp_folder_for_tests.h"

namespace toblins {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

std::set<std::string> NamesIn(const TempFolder& temp) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp.path() + "/")) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::string TemporaryName(const std::string& target, long pid, const char* number) {
    return std::string(kSaveTemporaryPrefix) + target + "." + std::to_string(pid) + "." + number;
}

// Saves `bytes` over `path` in a child process that the file size limit kills half-way through
// writing its temporary file, as a crash or a kill would. Returns the child's signal.
int KilledSave(const std::string& path, std::size_t bytes) {
    const pid_t child = fork();
    if (child == 0) {
        struct rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        struct rlimit small = {1000, 1000};
        setrlimit(RLIMIT_FSIZE, &small);
        signal(SIGXFSZ, SIG_DFL);
        ReplaceFileAtomically(path, std::string(bytes, 'k'));
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// Killed saves once left their temporary files for ever.
TEST(SaveTemporariesTest, AKilledSaveLeavesANamedTemporaryThatTheNextSaveRemoves) {
    TempFolder temp;
    const std::string path = temp.file("dog.rgm");
    ASSERT_TRUE(ReplaceFileAtomically(path, "before"));
    std::set<std::string> firstLeft;
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(KilledSave(path, 8192), SIGXFSZ);
        EXPECT_EQ(temp.read("dog.rgm"), "before") << "a killed save touched the file";
        // One temporary, of the last killed save: each save first removes those of dead ones.
        const std::set<std::string> left = NamesIn(temp);
        ASSERT_EQ(left.size(), 2u);
        const std::string temporary = *left.begin() == "dog.rgm" ? *left.rbegin() : *left.begin();
        EXPECT_EQ(temporary.rfind(std::string(kSaveTemporaryPrefix) + "dog.rgm.", 0), 0u)
            << temporary;
        EXPECT_NE(left, firstLeft);
        firstLeft = left;
    }

    ASSERT_TRUE(ReplaceFileAtomically(path, "after"));
    EXPECT_EQ(temp.read("dog.rgm"), "after");
    EXPECT_EQ(NamesIn(temp), std::set<std::string>{"dog.rgm"});
}

// Only what a dead save of the same target left goes: a save that may still run, and the
// temporaries of other files, stay.
TEST(SaveTemporariesTest, KeepsTemporariesOfLiveSavesAndOfOtherTargets) {
    TempFolder temp;
    const pid_t gone = fork();
    if (gone == 0) {
        _exit(0);
    }
    waitpid(gone, nullptr, 0);
    const long alive = getppid();
    const std::string liveYoung = TemporaryName("dog.rgm", alive, "1");
    const std::string liveOld = TemporaryName("dog.rgm", alive, "2");
    const std::string dead = TemporaryName("dog.rgm", gone, "3");
    const std::string otherTarget = TemporaryName("dog.rgm.1", gone, "4");
    const std::string otherCase = TemporaryName("Dog.rgm", gone, "5");
    const std::string notOurs = TemporaryName("dog.rgm", gone, "6") + ".x";
    for (const std::string& name : {liveYoung, liveOld, dead, otherTarget, otherCase, notOurs}) {
        temp.write(name, "half");
    }
    // Two hours old: no save takes that long.
    const struct timespec times[2] = {{time(nullptr) - 7200, 0}, {time(nullptr) - 7200, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, temp.file(liveOld).c_str(), times, 0), 0);

    ASSERT_TRUE(ReplaceFileAtomically(temp.file("dog.rgm"), "saved"));
    EXPECT_EQ(NamesIn(temp),
              (std::set<std::string>{"dog.rgm", liveYoung, otherTarget, otherCase, notOurs}));
}

TEST(SaveTemporariesTest, LinkChainsAreFollowedAndLoopsRefused) {
    TempFolder temp;
    temp.write("real.ssf", "old");
    fs::create_symlink("real.ssf", temp.file("middle.ssf"));
    fs::create_symlink(temp.file("middle.ssf"), temp.file("first.ssf"));
    ASSERT_TRUE(ReplaceFileAtomically(temp.file("first.ssf"), "new"));
    EXPECT_EQ(temp.read("real.ssf"), "new");
    EXPECT_TRUE(fs::is_symlink(temp.file("first.ssf")));
    EXPECT_TRUE(fs::is_symlink(temp.file("middle.ssf")));

    // A dangling link gets its target created, as writing through it would.
    fs::create_symlink("later.ssf", temp.file("dangling.ssf"));
    ASSERT_TRUE(ReplaceFileAtomically(temp.file("dangling.ssf"), "made"));
    EXPECT_EQ(temp.read("later.ssf"), "made");
    EXPECT_TRUE(fs::is_symlink(temp.file("dangling.ssf")));

    fs::create_symlink("loop-b.ssf", temp.file("loop-a.ssf"));
    fs::create_symlink("loop-a.ssf", temp.file("loop-b.ssf"));
    EXPECT_FALSE(ReplaceFileAtomically(temp.file("loop-a.ssf"), "x"));
    EXPECT_TRUE(fs::is_symlink(temp.file("loop-a.ssf")));
}

}  // namespace
}  // namespace toblins
