// Joysticks coming and going during a session and between sessions, through the session's real
// joystick devices on SDL's virtual controllers: the packets before and after, the changes the
// window and the headless mode tell, the debug log's lines and the rows' presence.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "controller/diag/trace.h"
#include "controller/engine/testing/udp_receiver.h"
#include "controller/input/input_subsystem.h"
#include "controller/input/testing/virtual_joystick.h"
#include "controller/kinds/default_kinds.h"
#include "controller/session/session.h"
#include "tools/testing/temp_folder.h"

namespace gantrix {
namespace {

using namespace std::chrono_literals;
using test_services::readFile;
using testing::VirtualJoystick;

// The program's kinds with the joysticks alone behind them (no MIDI client, no X connection).
std::vector<ControllerKind> joysticksOnly() {
    std::vector<ControllerKind> kinds = defaultControllerKinds();
    for (ControllerKind& kind : kinds) {
        if (kind.name != "joystick")
            kind.devices = 0;
    }
    return kinds;
}

PresenceChange change(int joystick, bool present, const std::string& name,
                      const std::string& reason = "", bool missingAtStart = false) {
    return {{"Joystick " + std::to_string(joystick), present, name, reason}, missingAtStart};
}

class HotPlugTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(state.path().empty());
        setenv("XDG_STATE_HOME", state.path().c_str(), 1);
        ASSERT_TRUE(sdl.ready()) << sdl.error();
        ASSERT_EQ(SDL_NumJoysticks(), 0) << "the test expects only its own controllers";
    }
    void TearDown() override { InputSubsystem::releaseShared(); }

    // The changes the session tells within `patience`, once there are any.
    std::vector<PresenceChange> nextChanges(std::chrono::milliseconds patience = 5s) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        do {
            std::vector<PresenceChange> changes = session.refreshPresence();
            if (!changes.empty())
                return changes;
            std::this_thread::sleep_for(10ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return {};
    }
    // Whether a datagram holding `record` arrives within the wait.
    bool packetHolds(const std::string& record) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto packet = receiver.receive(100ms);
            if (packet && packet->find(record) != std::string::npos)
                return true;
        }
        return false;
    }
    // Links X axis of joysticks 0 and 1 to joints 0 and 1 of puppet 1.
    void linkBothXAxes() {
        MappingTable stored;
        stored.insert(InputKey(kJoystickDevice, 0, 0), TargetKey(1, 0, 0));
        stored.insert(InputKey(kJoystickDevice, 1, 0), TargetKey(1, 0, 1));
        session.links().apply(LinkCommand::restore(stored));
    }
    std::string debugLog() {
        flushLogs();
        return readFile(state.path() + "/gantrix/debug.txt");
    }

    test_services::TempFolder state{"hotplug"};
    InputSubsystem sdl;  // keeps the virtual controllers alive across the devices' stops
    testing::UdpReceiver receiver;
    Session session{joysticksOnly()};
};

// A joystick unplugged during a session is told once and sends again when plugged back in; one
// plugged in after the start is taken up; a linked one missing at the start is told then.
TEST_F(HotPlugTest, JoysticksComeAndGoDuringASession) {
    auto pad = std::make_unique<VirtualJoystick>("Stage Pad", 0x0001);
    ASSERT_TRUE(pad->ready()) << SDL_GetError();
    session.prepareSetting();
    linkBothXAxes();
    ASSERT_TRUE(session.addServer("127.0.0.1", receiver.port()));
    EXPECT_TRUE(session.refreshPresence().empty()) << "what is first learnt is no change";

    session.start();
    EXPECT_EQ(nextChanges(), (std::vector{change(1, false, "", kNotConnected, true)}))
        << "joystick 1 is linked but not there";
    std::this_thread::sleep_for(50ms);  // the first read is the baseline
    pad->setAxis(0, 32767);
    EXPECT_TRUE(packetHolds("01:00:00:100.0;"));

    pad->unplug();
    pad.reset();
    EXPECT_EQ(nextChanges(), (std::vector{change(0, false, "Stage Pad", kUnplugged)}));
    EXPECT_EQ(
        session.rowPresence(session.controllers().rowOf(InputKey(kJoystickDevice, 0, 0)))->present,
        false);
    EXPECT_TRUE(nextChanges(100ms).empty()) << "told once";

    VirtualJoystick back("Stage Pad", 0x0001);
    ASSERT_TRUE(back.ready()) << SDL_GetError();
    EXPECT_EQ(nextChanges(), (std::vector{change(0, true, "Stage Pad")}));
    back.setAxis(0, -32768);
    EXPECT_TRUE(packetHolds("01:00:00:-100.0;")) << "sent again after the plugging back";

    VirtualJoystick second("Second Pad", 0x0002);
    ASSERT_TRUE(second.ready()) << SDL_GetError();
    EXPECT_EQ(nextChanges(), (std::vector{change(1, true, "Second Pad")}));
    std::this_thread::sleep_for(50ms);
    second.setAxis(0, 32767);
    EXPECT_TRUE(packetHolds("01:00:01:100.0;")) << "a joystick plugged in after the start";
    session.stop();

    const std::string log = debugLog();
    for (const char* line :
         {"Device Joystick 0: connected (Stage Pad)\n", "Device Joystick 1: not connected\n",
          "Device Joystick 0: unplugged (Stage Pad)\n",
          "Device Joystick 1: connected (Second Pad)\n", "Device Joystick 2: not connected\n"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "in:\n" << log;
    }
}

// Between sessions the rows' devices are looked at; the look after a session tells what changed
// meanwhile without repeating what the session told.
TEST_F(HotPlugTest, BetweenSessionsTheJoysticksAreLookedAt) {
    session.prepareSetting();
    const int row = session.controllers().rowOf(InputKey(kJoystickDevice, 0, 20));
    EXPECT_EQ(session.rowPresence(row), nullptr) << "nothing looked at yet";
    EXPECT_TRUE(session.refreshPresence().empty());
    ASSERT_NE(session.rowPresence(row), nullptr);
    EXPECT_EQ(presenceText(*session.rowPresence(row)), "Joystick 0: not connected");

    auto pad = std::make_unique<VirtualJoystick>("Stage Pad", 0x0001);
    ASSERT_TRUE(pad->ready()) << SDL_GetError();
    EXPECT_EQ(session.refreshPresence(), (std::vector{change(0, true, "Stage Pad")}));
    EXPECT_EQ(presenceText(*session.rowPresence(row)), "Joystick 0: connected (Stage Pad)");

    session.start();
    EXPECT_TRUE(nextChanges(300ms).empty()) << "nothing linked is missing, nothing changed";
    pad->unplug();
    pad.reset();
    EXPECT_EQ(nextChanges(), (std::vector{change(0, false, "Stage Pad", kUnplugged)}));
    session.stop();
    EXPECT_TRUE(session.refreshPresence().empty()) << "still away: no news";
    EXPECT_EQ(presenceText(*session.rowPresence(row)), "Joystick 0: not connected (Stage Pad)");
}

}  // namespace
}  // namespace gantrix
