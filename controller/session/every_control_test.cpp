// Every control of a big game controller and every controller present, through the session's
// real joystick devices on SDL's virtual controllers: the packets of links to controls beyond the
// fixed rows, the rows they get and their names from SDL's game-controller database, and a
// fourth controller as a device of its own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "controller/engine/testing/udp_receiver.h"
#include "controller/input/input_subsystem.h"
#include "controller/input/testing/virtual_joystick.h"
#include "controller/kinds/default_kinds.h"
#include "controller/session/session.h"
#include "tools/testing/temp_folder.h"

namespace gantrix {
namespace {

using namespace std::chrono_literals;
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

class EveryControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(state.path().empty());
        setenv("XDG_STATE_HOME", state.path().c_str(), 1);
        ASSERT_TRUE(sdl.ready()) << sdl.error();
        ASSERT_EQ(SDL_NumJoysticks(), 0) << "the test expects only its own controllers";
    }
    void TearDown() override {
        session.stop();
        InputSubsystem::releaseShared();
    }

    // Whether a datagram holding every record arrives within the wait.
    bool packetHolds(const std::vector<std::string>& records) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto packet = receiver.receive(100ms);
            if (packet && std::all_of(records.begin(), records.end(), [&](const auto& record) {
                    return packet->find(record) != std::string::npos;
                }))
                return true;
        }
        return false;
    }
    // Links each controller to joint n of puppet 1, n its place in the list.
    void link(const std::vector<InputKey>& keys) {
        MappingTable stored;
        for (size_t n = 0; n < keys.size(); ++n)
            stored.insert(keys[n], TargetKey(1, 0, static_cast<int>(n)));
        session.links().apply(LinkCommand::restore(stored));
    }
    std::string rowText(const InputKey& key) {
        return session.controllers().rowText(session.controllers().rowOf(key));
    }

    test_services::TempFolder state{"everycontrol"};
    InputSubsystem sdl;  // keeps the virtual controllers alive across the devices' stops
    testing::UdpReceiver receiver;
    Session session{joysticksOnly()};
};

InputKey stick(int id, int channel) {
    return InputKey(kJoystickDevice, id, channel);
}

// A pad of 8 axes, 16 buttons and 2 hats: SDL axis 4, axis 7, button 12 and hat 1 reach their
// links on channels 4, 11, 32 and 8/9, each on a row of its own after the fixed 60, named from
// the database's mapping of the pad.
TEST_F(EveryControlTest, ControlsBeyondTheFixedRowsReachTheirLinks) {
    VirtualJoystick pad("Stage Pad", 0x0001, 8, 16, 2);
    ASSERT_TRUE(pad.ready()) << SDL_GetError();
    session.prepareSetting();
    ASSERT_EQ(session.controllers().rowCount(), ControllerList::kRows);
    link({stick(0, 4), stick(0, 11), stick(0, 32), stick(0, 8), stick(0, 9)});
    ASSERT_TRUE(session.addServer("127.0.0.1", receiver.port()));

    struct Row {
        InputKey key;
        const char* text;
    };
    // SDL's mapping of a virtual pad: left trigger on axis 4, D-pad down on button 12. Linked,
    // each is marked.
    for (const Row& row : std::vector<Row>{
             {stick(0, 4), "*Joystick 0, Axis 4 (left trigger)"},
             {stick(0, 11), "*Joystick 0, Axis 7"},
             {stick(0, 32), "*Joystick 0, Button 13 (D-pad down)"},
             {stick(0, 8), "*Joystick 0, Hat 1 X"},
             {stick(0, 9), "*Joystick 0, Hat 1 Y"},
         }) {
        EXPECT_EQ(rowText(row.key), row.text);
        EXPECT_GE(session.controllers().rowOf(row.key), ControllerList::kRows);
    }
    EXPECT_EQ(session.controllers().rowText(1), "Joystick 0, Button 1") << "the fixed rows stay";

    session.start();
    std::this_thread::sleep_for(50ms);  // the first read is the baseline
    pad.setAxis(4, 32767);
    EXPECT_TRUE(packetHolds({"01:00:00:100.0;"}));
    pad.setAxis(7, -32768);
    EXPECT_TRUE(packetHolds({"01:00:01:-100.0;"})) << "axis 7 as channel 11, scaled as Z";
    pad.setButton(12, true);
    EXPECT_TRUE(packetHolds({"01:00:02:100.0;"}));
    pad.setHat(SDL_HAT_LEFTUP, 1);
    EXPECT_TRUE(packetHolds({"01:00:03:-50.0;", "01:00:04:50.0;"}));
}

// Every controller present is a device, in SDL's order: a fourth at the setting's start, and a
// fifth plugged in before the session; a link to a sixth that is not there makes its device,
// which takes the controller plugged in during the session.
TEST_F(EveryControlTest, EveryControllerPresentIsADevice) {
    std::vector<std::unique_ptr<VirtualJoystick>> pads;
    for (Uint16 n = 0; n < 4; ++n) {
        const std::string name = "Pad " + std::to_string(n);
        pads.push_back(std::make_unique<VirtualJoystick>(name.c_str(), static_cast<Uint16>(n + 1)));
        ASSERT_TRUE(pads.back()->ready()) << SDL_GetError();
    }
    session.prepareSetting();
    EXPECT_EQ(session.devices().size(), 4u);
    pads.push_back(std::make_unique<VirtualJoystick>("Pad 4", 5));
    link({stick(3, 0), stick(4, 20), stick(5, 1)});
    EXPECT_EQ(rowText(stick(3, 0)), "*Joystick 3, X Axis (left stick X)");
    EXPECT_EQ(rowText(stick(4, 20)), "*Joystick 4, Button 1") << "not looked at before the start";
    EXPECT_EQ(rowText(stick(5, 1)), "*Joystick 5, Y Axis");
    ASSERT_TRUE(session.addServer("127.0.0.1", receiver.port()));

    session.start();
    EXPECT_EQ(session.devices().size(), 6u);
    std::this_thread::sleep_for(50ms);
    pads[3]->setAxis(0, 32767);
    EXPECT_TRUE(packetHolds({"01:00:00:100.0;"})) << "the fourth controller";
    pads[4]->setButton(0, true);
    EXPECT_TRUE(packetHolds({"01:00:01:100.0;"})) << "the fifth, plugged in after the setting";
    pads.push_back(std::make_unique<VirtualJoystick>("Pad 5", 6));
    std::this_thread::sleep_for(50ms);
    pads[5]->setAxis(1, 32767);
    EXPECT_TRUE(packetHolds({"01:00:02:-100.0;"})) << "the sixth, plugged in during the session";
    session.refreshPresence();
    const DevicePresence* fourth = session.rowPresence(session.controllers().rowOf(stick(3, 0)));
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(presenceText(*fourth), "Joystick 3: connected (Pad 3)");
}

// A pad unplugged during a session set to centre: its linked part is sent its centre once.
TEST_F(EveryControlTest, UnpluggingWithCentreSendsTheCentreOnce) {
    auto pad = std::make_unique<VirtualJoystick>("Stage Pad", 0x0001, 8, 16, 2);
    ASSERT_TRUE(pad->ready()) << SDL_GetError();
    session.prepareSetting();
    EXPECT_FALSE(session.unpluggedCentre()) << "hold is the default";
    session.setUnpluggedCentre(true);
    link({stick(0, 11)});
    ASSERT_TRUE(session.addServer("127.0.0.1", receiver.port()));
    session.start();
    std::this_thread::sleep_for(50ms);
    pad->setAxis(7, 32767);
    EXPECT_TRUE(packetHolds({"01:00:00:100.0;"}));
    pad->unplug();
    pad.reset();
    EXPECT_TRUE(packetHolds({"01:00:00:0.0;"}));
    EXPECT_FALSE(receiver.receive(300ms)) << "once";
    session.stop();
    session.prepareSetting();
    EXPECT_FALSE(session.unpluggedCentre()) << "a new setting holds again";
}

}  // namespace
}  // namespace gantrix
