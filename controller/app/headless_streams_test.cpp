// gantrix --headless against what a show machine's terminal, disk and typist do: standard output
// and error into a pipe nobody reads, a log folder whose disk fills and frees again, and keys
// typed that no row of the controller list stands for. The real program on a private X server,
// the space bar pressed through XTest, the packets at a UDP receiver of the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "controller/engine/testing/udp_receiver.h"
#include "tools/testing/child_process.h"
#include "tools/testing/jack_server.h"
#include "tools/testing/temp_folder.h"
#include "tools/testing/xvfb_server.h"

// Xlib's macros clash with GoogleTest's names, so it comes after it.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace gantrix {
namespace {

using namespace std::chrono_literals;
using test_services::ChildProcess;
using test_services::readFile;

constexpr unsigned int kXSpace = 65;  // key code 57, the row "Key - Space"
constexpr unsigned int kXLetterA = 38;

class HeadlessStreamsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(jackTurn.held()) << jackTurn.error();
        const std::string absent = "gantrix-absent-" + std::to_string(getpid());
        setenv("JACK_DEFAULT_SERVER", absent.c_str(), 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        setenv("XDG_STATE_HOME", (folder.path() + "/state").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
        ASSERT_TRUE(xvfb.running()) << "Xvfb is needed: " << xvfb.error();
        setenv("DISPLAY", xvfb.display().c_str(), 1);
        typist = XOpenDisplay(xvfb.display().c_str());
        ASSERT_NE(typist, nullptr);
        write("show.ssf",
              "<scene world=\"w\" maincamera=\"\" nickname=\"Stage\" server=\"127.0.0.1\" port=\"" +
                  std::to_string(receiver.port()) +
                  "\"><puppet id=\"0\" rgm=\"..\\\\rez\\\\dog.rgm\" position=\"0,0,0\" "
                  "scale=\"1,1,1\" orientation=\"0,0,0\"/></scene>");
        write("dog.rgm",
              "<rgm name=\"Dog\" type=\"model\" model=\"d.ltb\" texture=\"\" icon=\"\">"
              "<joint id=\"1\" node=\"Head\" min=\"-9\" max=\"9\" vector=\"0,1,0\" "
              "action=\"rotate\" desc=\"Turn\"/></rgm>");
        write("space.gxs",
              "<?xml version=\"1.0\"?>\n<gxs><scene file=\"show.ssf\"/><puppet id=\"0\">"
              "<map type=\"2\" num=\"0\" channel=\"57\" action=\"0\" object=\"0\" "
              "joint=\"1\"/></puppet></gxs>\n");
        std::filesystem::create_directories(logs());
    }
    void TearDown() override {
        if (typist != nullptr)
            XCloseDisplay(typist);
    }

    void write(const std::string& name, const std::string& text) {
        std::ofstream(folder.path() + "/" + name, std::ios::binary) << text;
    }
    std::string logs() const { return folder.path() + "/state/gantrix/"; }
    std::vector<std::string> arguments() const {
        return {GANTRIX_PROGRAM, "--headless", folder.path() + "/space.gxs"};
    }

    void key(unsigned int code, bool down) {
        XTestFakeKeyEvent(typist, code, down ? True : False, CurrentTime);
        XFlush(typist);
    }
    // Toggles the space bar every 10 ms, `times` times: a packet each, 100 a second.
    void toggleSpace(int times) {
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < times; ++i) {
            key(kXSpace, i % 2 == 0);
            next += 10ms;
            std::this_thread::sleep_until(next);
        }
        key(kXSpace, false);
    }

    // Waits until `path` holds `text`, for at most 20 s.
    static bool waitForText(const std::string& path, const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (readFile(path).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    // The keyboard is read once its log says it polls.
    bool waitForPolling() { return waitForText(logs() + "kblog.txt", "polling in action"); }

    static std::size_t occurrences(const std::string& text, const std::string& part) {
        std::size_t found = 0;
        for (std::size_t at = text.find(part); at != std::string::npos;
             at = text.find(part, at + 1))
            ++found;
        return found;
    }

    test_services::JackLock jackTurn;
    test_services::TempFolder folder{"streams"};
    test_services::XvfbServer xvfb;
    testing::UdpReceiver receiver;
    Display* typist = nullptr;
};

// A child whose standard output and error are one descriptor of the test; ended and reaped at
// the end.
class ProgramOnDescriptor {
public:
    ProgramOnDescriptor(const std::vector<std::string>& argv, int output) {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::dup2(output, STDOUT_FILENO);
            ::dup2(output, STDERR_FILENO);
            std::vector<char*> args;
            for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
    }
    ~ProgramOnDescriptor() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // Sends SIGTERM and returns how the program ended ("exited with status 0"), waiting 20 s.
    std::string stop() {
        ::kill(pid_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                ended_ = true;
                return WIFEXITED(status)
                           ? "exited with status " + std::to_string(WEXITSTATUS(status))
                           : "ended by signal " + std::to_string(WTERMSIG(status));
            }
            std::this_thread::sleep_for(10ms);
        }
        return "still running 20 s after SIGTERM";
    }
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
};

// `gantrix --headless show.gxs 2>&1 | less` once less stops reading: the packets stopped as soon
// as the pipe was full, for as long as nobody read. The pipe here is full before the program
// starts; the packets must keep arriving at 100 a second all the same.
TEST_F(HeadlessStreamsTest, APipeNobodyReadsNeverStopsThePackets) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    ::fcntl(pipeEnds[1], F_SETPIPE_SZ, 4096);
    ::fcntl(pipeEnds[1], F_SETFL, O_NONBLOCK);
    while (::write(pipeEnds[1], "\n", 1) == 1) {
    }
    ::fcntl(pipeEnds[1], F_SETFL, 0);  // the program gets the blocking pipe a shell gives
    ProgramOnDescriptor gantrix(arguments(), pipeEnds[1]);
    ASSERT_TRUE(gantrix.started());
    ASSERT_TRUE(waitForPolling());

    // Two stretches of two seconds: the packets keep coming in the second one too.
    for (int stretch = 0; stretch < 2; ++stretch) {
        SCOPED_TRACE("stretch " + std::to_string(stretch));
        std::thread typing([this] { toggleSpace(200); });
        int packets = 0;
        while (receiver.receive(500ms)) ++packets;
        typing.join();
        // A toggle may fall between two polls with the next one (often, on a busy machine);
        // a polling thread that waits on the pipe sends one packet at most.
        EXPECT_GT(packets, 40) << "the polling thread waited on standard error";
    }
    EXPECT_EQ(gantrix.stop(), "exited with status 0");
    // Nobody read: what was dropped is counted in the debug log.
    EXPECT_TRUE(std::regex_search(
        readFile(logs() + "debug.txt"),
        std::regex("- [0-9]+ lines to standard (error|output) were dropped from ")))
        << readFile(logs() + "debug.txt").substr(0, 2000);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

// Keys typed into another program (a password) were traced to debug.txt. Only a key with a row
// (the space bar) may be in any log or output; the others never.
TEST_F(HeadlessStreamsTest, AKeyWithoutARowIsInNoLog) {
    ChildProcess gantrix("gantrix");
    ASSERT_TRUE(gantrix.spawn(arguments())) << gantrix.error();
    ASSERT_TRUE(waitForPolling()) << gantrix.outputTail();
    for (const bool down : {true, false}) {
        key(kXLetterA, down);
        key(kXSpace, down);
        ASSERT_TRUE(receiver.receive(10s)) << gantrix.outputTail();
    }
    for (unsigned int code = 24; code < 60; ++code) {  // the letters' rows of the keyboard
        key(code, true);
        key(code, false);
    }
    std::this_thread::sleep_for(200ms);
    ::kill(gantrix.pid(), SIGTERM);
    while (gantrix.alive()) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(gantrix.exitDescription(), "exited with status 0");

    const std::regex keyboardTrace("Type: 2  ID: 0  Channel: ([0-9]+)");
    int spaceLines = 0;
    std::vector<std::string> texts{readFile(gantrix.folder() + "/output.log")};
    for (const auto& entry : std::filesystem::directory_iterator(logs()))
        texts.push_back(readFile(entry.path()));
    for (const std::string& text : texts) {
        for (std::sregex_iterator line(text.begin(), text.end(), keyboardTrace), end; line != end;
             ++line) {
            EXPECT_EQ((*line)[1].str(), "57") << "a key without a row was logged";
            ++spaceLines;
        }
    }
    EXPECT_EQ(spaceLines, 2) << "the space bar's press and release are traced";
}

// A small disk of the test's own (tmpfs) under the log folder.
class SmallDisk {
public:
    SmallDisk(const std::string& where, const std::string& size) : where_(where) {
        mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_)
            ::umount2(where_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    std::string where_;
    bool mounted_ = false;
};

// The log folder's disk full for a while: the session went on, but every line of the stretch
// vanished without a word and the packet log held half a packet running into the next. Now the
// failure is said once and its end once, every line is whole and each log tells what it lost.
TEST_F(HeadlessStreamsTest, AFullLogDiskIsSaidOnceAndLeavesNoBrokenLine) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs for the log folder needs root";
    SmallDisk disk(logs(), "64k");
    ASSERT_TRUE(disk.mounted()) << "cannot mount a tmpfs on " << logs();
    {
        // All but a few pages taken: the logs fill the rest within seconds.
        std::ofstream filler(logs() + "filler", std::ios::binary);
        filler << std::string(48 * 1024, 'f');
    }
    ChildProcess gantrix("gantrix");
    ASSERT_TRUE(gantrix.spawn(arguments())) << gantrix.error();
    const std::string output = gantrix.folder() + "/output.log";
    std::thread typing([this] { toggleSpace(400); });
    const bool failed = waitForText(output, "Log: cannot write");
    typing.join();
    ASSERT_TRUE(failed) << gantrix.outputTail();
    toggleSpace(100);  // packets while the disk is full: lost, and counted
    std::filesystem::remove(logs() + "filler");
    toggleSpace(150);  // more than the second the disk must write before it is said to work
    const bool works = waitForText(output, "Log: writing works again");
    toggleSpace(20);
    ::kill(gantrix.pid(), SIGTERM);
    while (gantrix.alive()) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(gantrix.exitDescription(), "exited with status 0");
    EXPECT_TRUE(works) << gantrix.outputTail();

    const std::string said = readFile(output);
    EXPECT_EQ(occurrences(said, "Log: cannot write"), 1u) << said;
    EXPECT_EQ(occurrences(said, "Log: writing works again"), 1u) << said;
    const std::regex lost(
        "- Log: [0-9]+ lines were lost from [0-9:]{8} to [0-9:]{8}: No space "
        "left on device");
    const std::regex packetLine(
        "\\{([0-9]{2}:[0-9]{2}:[0-9]{2}:-?[0-9]+\\.[0-9];)+\\}|logfile "
        "started!|");
    std::istringstream packets(readFile(logs() + "packetlog.txt"));
    int lostLines = 0;
    int packetLines = 0;
    for (std::string line; std::getline(packets, line);) {
        if (std::regex_match(line, lost))
            ++lostLines;
        else if (std::regex_match(line, packetLine))
            ++packetLines;
        else
            ADD_FAILURE() << "a broken packet-log line: " << line;
    }
    EXPECT_EQ(lostLines, 1);
    EXPECT_GT(packetLines, 100);
    EXPECT_TRUE(std::regex_search(readFile(logs() + "kblog.txt"), lost));
}

}  // namespace
}  // namespace gantrix
