/*
 * Exercises the process, display and JACK helpers against real programs, so sh, sleep, flock, Xvfb
 * and jackd must be installed. The server tests run two servers side by side, stop one and check
 * that the other keeps running. Loops that wait for a child poll alive(), because that call both
 * reaps the child and records how it ended.
 */
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

// Xlib's macros (None, Status, ...) clash with GoogleTest's names, so it comes after it.
#include <X11/Xlib.h>

#include "tools/testing/child_process.h"
#include "tools/testing/jack_server.h"
#include "tools/testing/unused_display.h"
#include "tools/testing/xvfb_server.h"

namespace gantrix::test_services {
namespace {

// Signal 0 only asks whether the pid exists. An unreaped zombie still exists, so ESRCH shows that
// the child was reaped, not merely that it ended.
bool processGone(pid_t pid) {
    return kill(pid, 0) != 0 && errno == ESRCH;
}

TEST(ChildProcessTest, UnknownProgramReportsWhy) {
    ChildProcess child("probe");
    // The PATH lookup fails before any fork, so the error can name the program and no pid is ever
    // set.
    EXPECT_FALSE(child.spawn({"gantrix-no-such-program"}));
    EXPECT_NE(child.error().find("gantrix-no-such-program"), std::string::npos) << child.error();
    EXPECT_FALSE(child.alive());
}

TEST(ChildProcessTest, ExitAndOutputAreReported) {
    ChildProcess child("probe");
    ASSERT_TRUE(child.spawn({"sh", "-c", "echo service refused; exit 3"})) << child.error();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // exitDescription() stays empty until alive() notices the exit; the deadline keeps a hung
    // child from blocking the test.
    while (child.alive() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(child.exitDescription(), "exited with status 3");
    EXPECT_NE(child.outputTail().find("service refused"), std::string::npos);
}

TEST(ChildProcessTest, DestructorEndsAndReapsTheProcess) {
    pid_t pid = -1;
    std::string folder;
    {
        // The inner scope runs the destructor before the checks, so pid and folder are copied out
        // first.
        ChildProcess child("probe");
        ASSERT_TRUE(child.spawn({"sleep", "60"})) << child.error();
        pid = child.pid();
        folder = child.folder();
        EXPECT_TRUE(child.alive());
    }
    EXPECT_TRUE(processGone(pid)) << "the child was not reaped";
    EXPECT_NE(access(folder.c_str(), F_OK), 0) << "the private folder was left behind";
}

TEST(XvfbServerTest, ServesItsOwnDisplayUntilStopped) {
    XvfbServer first;
    ASSERT_TRUE(first.running()) << first.error();
    XvfbServer second;
    ASSERT_TRUE(second.running()) << second.error();
    ASSERT_EQ(first.display().front(), ':');
    EXPECT_NE(first.display(), second.display());

    Display* display = XOpenDisplay(first.display().c_str());
    ASSERT_NE(display, nullptr) << "cannot connect to " << first.display();
    // Matches the 1280x1024x24 screen that XvfbServer passes to Xvfb.
    EXPECT_EQ(DisplayWidth(display, 0), 1280);
    EXPECT_EQ(DisplayHeight(display, 0), 1024);
    XCloseDisplay(display);

    first.stop();
    EXPECT_FALSE(first.running());
    EXPECT_TRUE(second.running());
}

// A stopped server's number goes back to the pool, so tests that need "no server here" hold one.
TEST(UnusedDisplayTest, RefusesClientsWhileServersComeAndGo) {
    UnusedDisplay unused;
    ASSERT_TRUE(unused.held()) << unused.error();
    UnusedDisplay another;
    ASSERT_TRUE(another.held()) << another.error();
    EXPECT_NE(unused.display(), another.display());

    EXPECT_EQ(XOpenDisplay(unused.display().c_str()), nullptr);
    XvfbServer xvfb;
    ASSERT_TRUE(xvfb.running()) << xvfb.error();
    EXPECT_NE(xvfb.display(), unused.display());
    // Asked again now that a live server runs, to show that it did not take over the held number.
    EXPECT_EQ(XOpenDisplay(unused.display().c_str()), nullptr);
}

// JackNoStartServer stops libjack from launching a server itself, so a null result means that none
// answered under this name.
jack_client_t* connectTo(const std::string& server) {
    jack_status_t status{};
    return jack_client_open("services-test",
                            static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                            &status, server.c_str());
}

TEST(JackLockTest, HeldByOneProcessAtATime) {
    JackLock first;
    ASSERT_TRUE(first.held()) << first.error();
    JackLock second;  // the same process may hold it more than once
    EXPECT_TRUE(second.held()) << second.error();

    ChildProcess other("probe");
    const std::string path = "/tmp/gantrix-jack-" + std::to_string(getuid()) + ".lock";
    // flock opens the file itself, so its lock conflicts with the one held here. With -n it gives
    // up at once with status 1; had it got the lock, it would have run true and exited with 0.
    ASSERT_TRUE(other.spawn({"flock", "-n", path, "true"})) << other.error();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (other.alive() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(other.exitDescription(), "exited with status 1") << "another process got the lock";
}

TEST(JackServerTest, ServesItsOwnNameUntilStopped) {
    JackServer first;
    ASSERT_TRUE(first.running()) << first.error();
    // Needs no wait for the first server's lock: JackLock counts holders within a process and
    // takes the file lock once.
    JackServer second;
    ASSERT_TRUE(second.running()) << second.error();
    EXPECT_NE(first.name(), second.name());

    jack_client_t* client = connectTo(first.name());
    ASSERT_NE(client, nullptr) << "cannot connect to " << first.name();
    jack_client_close(client);

    // The variable outlives this test; connectTo passes the server name explicitly and does not
    // rely on it.
    first.makeDefault();
    EXPECT_STREQ(getenv("JACK_DEFAULT_SERVER"), first.name().c_str());

    // stop() returns after jackd has been reaped, so the next connection attempt cannot meet a
    // server still shutting down.
    first.stop();
    EXPECT_FALSE(first.running());
    EXPECT_EQ(connectTo(first.name()), nullptr);
    EXPECT_TRUE(second.running());
}

}  // namespace
}  // namespace gantrix::test_services
