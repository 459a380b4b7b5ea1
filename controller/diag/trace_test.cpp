/*
 * Runs the trace functions against real files and a real local socket inside a temporary folder,
 * then compares what arrived with the expected text. The fixture points XDG_STATE_HOME and
 * XDG_RUNTIME_DIR into that folder before a test traces, which works because both paths are looked
 * up anew for every trace. File traces pass through a writer thread shared by the whole process,
 * so a test has to flush before it reads or removes the log. Window traces are sent on the calling
 * thread and can be received right after the call.
 */
#include "controller/diag/trace.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "controller/diag/log_folder.h"
#include "controller/diag/log_rotation.h"
#include "tools/testing/temp_folder.h"

namespace gantrix {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    flushLogs();  // the log writer writes on its own thread
    return test_services::readFile(path);
}

class TraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (folder / "run").c_str(), 1);
        // Binding a socket does not make its parent folder, so "run" has to exist first. "state"
        // is left out: the code under test makes it.
        fs::create_directories(folder / "run");
    }
    void TearDown() override {
        // Queued lines have to land while the folder still exists: the members, TempFolder among
        // them, are destroyed after TearDown.
        flushLogs();
        setLogRotationLimitForTests(0);
    }
    fs::path debugFile() const { return folder / "state" / "gantrix" / "debug.txt"; }

    // Must stay above `folder`, which is initialized from its path.
    test_services::TempFolder temp{"trace"};
    fs::path folder{temp.path()};
};

TEST_F(TraceTest, LogFolderFollowsTheStateHome) {
    EXPECT_EQ(logFolder(), (folder / "state" / "gantrix").string() + "/");
    EXPECT_EQ(logFilePath("kblog.txt"), (folder / "state" / "gantrix" / "kblog.txt").string());
    EXPECT_TRUE(fs::is_directory(folder / "state" / "gantrix"));  // made when a path is asked for
}

TEST_F(TraceTest, EachCallAddsExactlyOneLineEndToItsText) {
    traceToFile("Adding keyboard device");
    // The text's own line end is kept and a second one is added, hence the empty line at the end
    // of the expected file.
    traceToFile("- Input:  Type: %d  ID: %d  Channel: %d  Value: %.1f\n", 2, 0, 57, 1.0);
    EXPECT_EQ(readFile(debugFile()),
              "Adding keyboard device\n- Input:  Type: 2  ID: 0  Channel: 57  Value: 1.0\n\n");
}

TEST_F(TraceTest, DeletingTheLogFileOrFolderIsHarmless) {
    traceToFile("first");
    // Without this flush "first" could still be queued at the removal and turn up in the new file.
    flushLogs();
    fs::remove(debugFile());
    traceToFile("second");
    EXPECT_EQ(readFile(debugFile()), "second\n");
    fs::remove_all(folder / "state");
    traceToFile("third");
    EXPECT_EQ(readFile(debugFile()), "third\n");
}

TEST_F(TraceTest, TwoThreadsTracingAtOnceKeepEveryLineWhole) {
    auto writer = [](char tag) {
        for (int i = 0; i < 200; ++i)
            traceToFile("%c%c%c%c%c%c%c%c %d", tag, tag, tag, tag, tag, tag, tag, tag, i);
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    std::istringstream lines(readFile(debugFile()));
    int count = 0;
    // Eight equal letters make a line mixed from both threads fail the prefix check; the count of
    // 2 * 200 catches lost lines.
    for (std::string line; std::getline(lines, line); ++count) {
        ASSERT_TRUE(line.rfind("aaaaaaaa ", 0) == 0 || line.rfind("bbbbbbbb ", 0) == 0) << line;
    }
    EXPECT_EQ(count, 400);
}

TEST_F(TraceTest, ALogThatPassesTheLimitGoesToDotOneAndTheNextTraceStartsANewOne) {
    traceToFile("start");
    // An earlier ".1" is planted to show that rotation replaces it rather than appending to it.
    std::ofstream(debugFile().string() + ".1") << "older";
    setLogRotationLimitForTests(20);
    traceToFile("line %d", 1);             // 13 bytes
    appendTraceLines("line 2\nline 3\n");  // 27 bytes: kept as ".1", its lines whole
    flushLogs();  // the writer thread rotates; wait for it before looking at the folder
    EXPECT_FALSE(fs::exists(debugFile()));
    traceToFile("line %d", 4);
    EXPECT_EQ(readFile(debugFile().string() + ".1"), "start\nline 1\nline 2\nline 3\n");
    EXPECT_EQ(readFile(debugFile()), "line 4\n");
}

TEST_F(TraceTest, TwoThreadsTracingAcrossARotationLoseNoLine) {
    // 400 lines of 11 to 13 bytes, 4980 in all, pass the limit once: the two files hold every line
    // between them.
    setLogRotationLimitForTests(3000);
    auto writer = [](char tag) {
        for (int i = 0; i < 200; ++i)
            traceToFile("%c%c%c%c%c%c%c%c %d", tag, tag, tag, tag, tag, tag, tag, tag, i);
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    flushLogs();
    // One rotation is essential, as a second would replace ".1" and lose its lines. Once 3000
    // bytes have moved there, at most 1980 of the 4980 remain, too few to reach the limit again.
    ASSERT_TRUE(fs::exists(debugFile().string() + ".1"));
    std::istringstream lines(readFile(debugFile().string() + ".1") + readFile(debugFile()));
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        ASSERT_TRUE(line.rfind("aaaaaaaa ", 0) == 0 || line.rfind("bbbbbbbb ", 0) == 0) << line;
    }
    EXPECT_EQ(count, 400);
}

TEST_F(TraceTest, WindowTraceWithoutAViewerIsDropped) {
    traceToWindow("Linked %s to %d", "Space Bar", 57);
    EXPECT_FALSE(fs::exists(debugOutputSocketPath()));
    EXPECT_FALSE(fs::exists(debugFile()));
}

TEST_F(TraceTest, WindowTraceReachesTheViewerWholeAndCutToItsBuffer) {
    const std::string path = debugOutputSocketPath();
    ASSERT_EQ(path, (folder / "run" / "gantrix-debugout.sock").string());
    const int viewer = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(::bind(viewer, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    traceToWindow("Linked %s to channel %d (%c)", "Space Bar", 57, 'k');
    traceToWindow("%s", std::string(3000, 'x').c_str());

    char buffer[4096];
    // Each recv takes one datagram, and the buffer is larger than either, so the length read is
    // the length sent.
    ssize_t n = ::recv(viewer, buffer, sizeof buffer, MSG_DONTWAIT);
    // A failed recv returns -1, which as a size would be huge; it becomes an empty string and the
    // comparison fails.
    EXPECT_EQ(std::string(buffer, size_t(n > 0 ? n : 0)), "Linked Space Bar to channel 57 (k)");
    n = ::recv(viewer, buffer, sizeof buffer, MSG_DONTWAIT);
    EXPECT_EQ(n, 1023);  // the formatter's 1024-character buffer, terminating zero included
    ::close(viewer);
}

// A viewer that stopped reading (suspended, hung) made the caller's sendto block after a few
// datagrams. Its queue fills, and then the traces are dropped without waiting: this returns.
TEST_F(TraceTest, WindowTraceToAViewerThatStoppedReadingIsDroppedWithoutWaiting) {
    const std::string path = debugOutputSocketPath();
    const int viewer = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(::bind(viewer, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    for (int i = 0; i < 1000; ++i) traceToWindow("trace %d", i);

    char buffer[64];
    int received = 0;
    ssize_t n = 0;
    // Nobody reads during the sending, so the queue keeps the first traces and loses the later
    // ones: the numbers must run from 0 without a gap. The loop ends when the empty queue makes
    // recv return -1.
    while ((n = ::recv(viewer, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
        EXPECT_EQ(std::string(buffer, size_t(n)), "trace " + std::to_string(received));
        ++received;
    }
    EXPECT_GT(received, 0);
    EXPECT_LT(received, 1000) << "the viewer's queue took every trace: nothing was dropped";
    ::close(viewer);
}

}  // namespace
}  // namespace gantrix
