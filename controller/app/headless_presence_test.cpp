// gantrix --headless telling joysticks that come and go: runHeadless itself on a thread of the
// test (SDL's virtual controllers exist only inside one process), its printout read from a file,
// the packets before and after an unplugging, and SIGTERM sent to that thread alone.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "controller/app/command_line.h"
#include "controller/engine/testing/udp_receiver.h"
#include "controller/input/input_subsystem.h"
#include "controller/input/testing/virtual_joystick.h"
#include "tools/testing/jack_server.h"
#include "tools/testing/temp_folder.h"

namespace gantrix {
namespace {

using namespace std::chrono_literals;
using test_services::readFile;
using testing::VirtualJoystick;

// Writes a show with two linked joysticks into a temporary folder and offers the two waits the
// test is built on: one for printed text, one for a packet. The receiver is a member, so its port
// is known before SetUp writes it into the show.
class HeadlessPresenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(jackTurn.held()) << jackTurn.error();  // the MIDI device opens a JACK client
        // The process id makes a server name that no running JACK server should have, and the next
        // variable keeps the client library from starting one.
        const std::string absent = "gantrix-absent-" + std::to_string(getpid());
        setenv("JACK_DEFAULT_SERVER", absent.c_str(), 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        unsetenv("DISPLAY");  // the keyboard logs its failure; the joysticks are what counts
        // Keeps state files out of the user's own home.
        setenv("XDG_STATE_HOME", (folder.path() + "/state").c_str(), 1);
        ASSERT_TRUE(sdl.ready()) << sdl.error();
        // Joysticks are told apart by number here, so a controller already plugged in would take
        // number 0 from the test's pad.
        ASSERT_EQ(SDL_NumJoysticks(), 0) << "the test expects only its own controllers";
        // Joystick 0's X axis turns the dog's head, joystick 1's nods it.
        folder.write("show.ssf",
                     "<scene world=\"w\" maincamera=\"\" nickname=\"Stage\" server=\"127.0.0.1\" "
                     "port=\"" +
                         std::to_string(receiver.port()) +
                         "\"><puppet id=\"0\" rgm=\"..\\\\rez\\\\dog.rgm\" position=\"0,0,0\" "
                         "scale=\"1,1,1\" orientation=\"0,0,0\"/></scene>");
        folder.write("dog.rgm",
                     "<rgm name=\"Dog\" type=\"model\" model=\"d.ltb\" texture=\"\" icon=\"\">"
                     "<joint id=\"0\" node=\"Head\" min=\"-9\" max=\"9\" vector=\"1,0,0\" "
                     "action=\"rotate\" desc=\"Nod\"/><joint id=\"1\" node=\"Head\" min=\"-9\" "
                     "max=\"9\" vector=\"0,1,0\" action=\"rotate\" desc=\"Turn\"/></rgm>");
        folder.write("sticks.gxs",
                     "<?xml version=\"1.0\"?>\n<gxs><scene file=\"show.ssf\"/><puppet id=\"0\">"
                     "<map type=\"1\" num=\"0\" channel=\"0\" action=\"0\" object=\"0\" "
                     "joint=\"1\"/><map type=\"1\" num=\"1\" channel=\"0\" action=\"0\" "
                     "object=\"0\" joint=\"0\"/></puppet></gxs>\n");
    }
    // Runs while the sdl member still exists, since members are destroyed after TearDown.
    void TearDown() override { InputSubsystem::releaseShared(); }

    // Reads the whole file again on each turn, so text printed before the call counts too. The
    // file is checked at least once, whatever the patience.
    bool printed(const std::string& text, std::chrono::milliseconds patience = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        do {
            if (readFile(outPath()).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(10ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }
    // Packets without the record are consumed and dropped, so a later call sees what arrives after
    // them. The short receive timeout lets the loop look at its deadline even when nothing comes.
    bool packetHolds(const std::string& record) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto packet = receiver.receive(100ms);
            if (packet && packet->find(record) != std::string::npos)
                return true;
        }
        return false;
    }
    std::string outPath() const { return folder.path() + "/output.txt"; }

    test_services::JackLock jackTurn;
    test_services::TempFolder folder{"headless-presence"};
    testing::UdpReceiver receiver;
    InputSubsystem sdl;  // keeps the virtual controllers alive across the devices' stops
};

TEST_F(HeadlessPresenceTest, PrintsTheMissingJoystickAndEachUnpluggingAndPluggingIn) {
    auto pad = std::make_unique<VirtualJoystick>("Stage Pad", 1);
    ASSERT_TRUE(pad->ready()) << SDL_GetError();
    CommandLine line = parseCommandLine({"--headless", folder.path() + "/sticks.gxs"});
    ASSERT_EQ(line.mode, CommandLine::Mode::headless) << line.error;
    // A value that a clean end cannot leave behind: the check for 0 passes once runHeadless has
    // returned it.
    int status = -1;
    // The test follows the run through the file, not through this stream, which belongs to the
    // other thread until the join. Text shows up there once it has been flushed.
    std::ofstream out(outPath());
    std::ostringstream err;  // read only after the thread's end
    std::thread headless([&] { status = runHeadless(line, out, err); });

    // Also the sign that the run is under way, so the axis moves after its start.
    ASSERT_TRUE(printed("Device Joystick 1: not connected\n")) << readFile(outPath());
    pad->setAxis(0, 32767);
    EXPECT_TRUE(packetHolds("00:00:01:100.0;"));
    pad->unplug();
    pad.reset();
    EXPECT_TRUE(printed("Device Joystick 0: unplugged (Stage Pad)\n")) << readFile(outPath());
    VirtualJoystick back("Stage Pad", 1);
    ASSERT_TRUE(back.ready()) << SDL_GetError();
    EXPECT_TRUE(printed("Device Joystick 0: connected (Stage Pad)\n")) << readFile(outPath());
    // The opposite end of the axis, so that a packet left over from the first push, with 100.0,
    // cannot satisfy the next check.
    back.setAxis(0, -32768);
    EXPECT_TRUE(packetHolds("00:00:01:-100.0;")) << "sent again after the plugging back";

    // A signal sent to the whole process could be delivered to any thread that does not block it,
    // the test's own included.
    pthread_kill(headless.native_handle(), SIGTERM);
    // From here on status and err can be read without racing the thread that wrote them.
    headless.join();
    EXPECT_EQ(status, 0) << err.str();
    const std::string printout = readFile(outPath());
    EXPECT_NE(printout.find("Session stopped."), std::string::npos) << printout;
    // Each change once, in order, between the start and the stop.
    const size_t started = printout.find("Session started");
    const size_t missing = printout.find("Device Joystick 1: not connected\n");
    const size_t unplugged = printout.find("Device Joystick 0: unplugged (Stage Pad)\n");
    const size_t back_ = printout.find("Device Joystick 0: connected (Stage Pad)\n");
    // find gives npos, the largest size_t, for a missing line, so a missing earlier line breaks
    // the chain. A missing last one would not; the wait for it above covers that.
    EXPECT_TRUE(started < missing && missing < unplugged && unplugged < back_) << printout;
    // The search starts one character past the first match, so it finds a second report if there
    // is one.
    EXPECT_EQ(printout.find("Device Joystick 0: unplugged", unplugged + 1), std::string::npos);
    EXPECT_EQ(printout.find("Device Joystick 2"), std::string::npos) << "not linked: not told";
}

}  // namespace
}  // namespace gantrix
