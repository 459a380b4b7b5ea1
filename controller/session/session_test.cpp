// The session without any window: the devices it makes from the kinds and replaces for each
// setting, its destinations (added once per server, removable during a session), and its report.
#include "controller/session/session.h"
#include "controller/diag/stream_writer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "controller/diag/trace.h"
#include "controller/engine/testing/osc_receiver.h"
#include "controller/engine/testing/udp_receiver.h"
#include "controller/files/settings_info.h"
#include "controller/input/joystick_device.h"
#include "controller/input/keyboard_device.h"
#include "controller/input/midi_control.h"
#include "controller/input/midi_device.h"
#include "controller/kinds/default_kinds.h"
#include "controller/kinds/osc/osc_device.h"
#include "tools/testing/jack_server.h"
#include "tools/testing/temp_folder.h"

namespace gantrix {
namespace {

using namespace std::chrono_literals;

// A device that hands out what the test pushes and counts the live devices of its kind.
class PushedDevice : public InputDevice {
public:
    explicit PushedDevice(std::atomic<int>& alive) : alive_(alive) { ++alive_; }
    ~PushedDevice() override { --alive_; }
    void push(const InputEvent& event) {
        std::lock_guard lock(guard_);
        pending_.push_back(event);
    }
    int start() override { return 0; }
    int stop() override { return 0; }
    int poll(EventList& events) override {
        std::lock_guard lock(guard_);
        events.insert(events.end(), pending_.begin(), pending_.end());
        pending_.clear();
        return static_cast<int>(events.size());
    }

private:
    std::atomic<int>& alive_;
    std::mutex guard_;  // guards pending_: the test pushes, the polling thread polls
    std::deque<InputEvent> pending_;
};

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(logs.path().empty());
        setenv("XDG_STATE_HOME", logs.path().c_str(), 1);
    }
    // The log writer reads the environment as it writes; the next test's setenv must not meet it.
    void TearDown() override { flushLogs(); }
    std::vector<ControllerKind> pushedKinds() {
        return withDevices(defaultControllerKinds(), [this](const std::string& kind, int index) {
            made.push_back(kind + " " + std::to_string(index));
            auto device = std::make_unique<PushedDevice>(alive);
            last.push_back(device.get());
            return device;
        });
    }

    test_services::TempFolder logs{"session"};
    std::atomic<int> alive{0};
    std::vector<std::string> made;
    std::vector<PushedDevice*> last;
};

TEST_F(SessionTest, TheProgramsKindsMakeThreeJoysticksMidiTheKeyboardAndOsc) {
    // The MIDI kind asks JACK for its ports; here no server answers, so port 0 alone is made.
    test_services::JackLock jackTurn;
    ASSERT_TRUE(jackTurn.held()) << jackTurn.error();
    setenv("JACK_DEFAULT_SERVER", ("gantrix-absent-" + std::to_string(getpid())).c_str(), 1);
    Session session(defaultControllerKinds());
    session.prepareSetting();
    const auto& devices = session.devices();
    ASSERT_EQ(devices.size(), 6u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NE(dynamic_cast<JoystickDevice*>(devices[i].get()), nullptr) << i;
    }
    EXPECT_NE(dynamic_cast<MidiDevice*>(devices[3].get()), nullptr);
    EXPECT_NE(dynamic_cast<KeyboardDevice*>(devices[4].get()), nullptr);
    EXPECT_NE(dynamic_cast<OscDevice*>(devices[5].get()), nullptr);
    EXPECT_EQ(session.controllers().rowCount(), ControllerList::kRows);
}

// A setting saved while the keys were port 1 finds them as port 0 now: stored port names give the
// device numbers of their ports, an absent port keeps its number unless a present one has it, and
// links store a port's name only once the setting ties them to it.
TEST_F(SessionTest, StoredPortNamesGiveTheDevicesTheirPortsHaveNow) {
    std::vector<std::string> present = {"keys:out", "pads:out"};
    std::vector<ControllerKind> kinds = pushedKinds();
    for (ControllerKind& kind : kinds) {
        if (kind.name == "midi")
            kind.names = std::make_shared<DeviceNames>([&present] { return present; });
    }
    Session session(std::move(kinds));
    session.prepareSetting();
    EXPECT_EQ(made, (std::vector<std::string>{"joystick 0", "joystick 1", "joystick 2", "midi 0",
                                              "midi 1", "keyboard 0", "osc 0"}));
    EXPECT_EQ(session.storedDeviceName(InputKey(kMidiDevice, 1, 1)), "") << "not tied yet";

    const struct {
        std::string name;
        int stored;
        int number;
    } cases[] = {
        {"keys:out", 1, 0}, {"pads:out", 0, 1},
        {"", 1, 1},                              // no name: the stored number, as always
        {"gone:out", 1, 2},                      // absent, its number taken: the next one
        {"gone:out", 0, 2}, {"away:out", 4, 4},  // absent, its number free
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.stored));
        EXPECT_EQ(session.deviceNumberFor(kMidiDevice, c.name, c.stored), c.number);
    }
    EXPECT_EQ(session.deviceNumberFor(kJoystickDevice, "keys:out", 1), 1) << "joysticks: numbers";
    EXPECT_EQ(made.size(), 10u) << "devices 2, 3 and 4 made as they were numbered";
    EXPECT_EQ(session.storedDeviceName(InputKey(kMidiDevice, 0, 1)), "keys:out");
    EXPECT_EQ(session.storedDeviceName(InputKey(kMidiDevice, 4, 1, 0x115)), "away:out");
    EXPECT_EQ(session.storedDeviceName(InputKey(kMidiDevice, 3, 1)), "") << "numbered only";
    EXPECT_EQ(session.storedDeviceName(InputKey(kJoystickDevice, 0, 1)), "");

    // A new setting forgets the ties; a port that was only numbered and is named later is made
    // again for its name.
    present.clear();
    session.prepareSetting();
    EXPECT_EQ(session.storedDeviceName(InputKey(kMidiDevice, 0, 1)), "");
    const size_t before = made.size();
    EXPECT_EQ(session.deviceNumberFor(kMidiDevice, "keys:out", 0), 0);
    EXPECT_EQ(made.size(), before + 1);
    EXPECT_EQ(made.back(), "midi 0");
    EXPECT_EQ(session.inputManager().deviceCount(), 6) << "the unnamed port 0 left";
}

// A link made in the setting ties its port: a control learned from port 1 gets its own row after
// the fixed ones, and its link stores the port's name when saved.
TEST_F(SessionTest, ALinkMadeToAnotherPortStoresThatPortsName) {
    std::vector<ControllerKind> kinds = pushedKinds();
    for (ControllerKind& kind : kinds) {
        if (kind.name == "midi") {
            kind.names = std::make_shared<DeviceNames>([] {
                return std::vector<std::string>{"keys:out", "pads:out"};
            });
        }
    }
    Session session(std::move(kinds));
    session.prepareSetting();
    const int part = 0;
    ControllablePart nod;
    nod.action = 1;
    nod.joint = 2;
    nod.label = "Nod";
    nod.item = &part;
    session.parts().insert(nod);
    session.parts().setDisplayOrder({&part});

    const InputKey learned(kMidiDevice, 1, 1, MidiControl{MidiControl::Kind::cc, 21}.code());
    const int row = session.controllers().rowFor(learned);
    EXPECT_EQ(row, ControllerList::kRows);
    EXPECT_EQ(session.controllers().rowText(row), "MIDI 1, Channel 1, CC 21");
    EXPECT_EQ(session.storedDeviceName(learned), "");
    ASSERT_EQ(session.links().apply(LinkCommand::link(&part, row)), LinkOutcome::linked);
    EXPECT_EQ(session.storedDeviceName(learned), "pads:out");
    EXPECT_EQ(session.storedDeviceName(InputKey(kMidiDevice, 0, 1)), "") << "port 0 is not tied";

    SettingsInfo settings("saved.gxs", session.kinds());
    ASSERT_TRUE(settings.StartEmpty());
    ASSERT_TRUE(settings.AddLinks(session.mappingTable(), [&](const InputKey& key) {
        return session.storedDeviceName(key);
    }));
    EXPECT_NE(settings.documentText()->find("<map type=\"0\" num=\"1\" channel=\"1\" action=\"1\" "
                                            "object=\"0\" joint=\"2\" control=\"cc21\" "
                                            "port=\"pads:out\"/>"),
              std::string::npos)
        << *settings.documentText();
}

// Each setting gets its devices and packet log afresh; the former ones leave the input manager,
// so no event is reported twice and no packet logged twice.
TEST_F(SessionTest, EverySettingReplacesTheDevicesAndThePacketLog) {
    Session session(pushedKinds());
    EXPECT_EQ(session.inputManager().deviceCount(), 0);
    EXPECT_EQ(session.packetLog(), nullptr);
    for (int setting = 1; setting <= 3; ++setting) {
        session.prepareSetting();
        EXPECT_EQ(alive, 6);
        EXPECT_EQ(session.inputManager().deviceCount(), 6);
        EXPECT_EQ(session.destinationList().count(), 1);
        EXPECT_EQ(made.size(), 6u * setting);
    }
    EXPECT_EQ(made.front(), "joystick 0");
    EXPECT_EQ(made[3], "midi 0");
    EXPECT_EQ(made[4], "keyboard 0");
    EXPECT_EQ(made[5], "osc 0");
    ASSERT_NE(session.packetLog(), nullptr);
}

// A setting prepared while a session runs ends it first; a server taken out during a session gets
// nothing more, and one given twice (also as "localhost") is sent to once.
TEST_F(SessionTest, ServersAreAddedOnceAndCanLeaveDuringASession) {
    testing::UdpReceiver kept, dropped;
    Session session(pushedKinds());
    session.prepareSetting();
    EXPECT_TRUE(session.addServer("127.0.0.1", kept.port()));
    EXPECT_FALSE(session.addServer("LOCALHOST", kept.port()));
    EXPECT_TRUE(session.addServer("localhost", dropped.port()));
    EXPECT_FALSE(session.addServer("127.0.0.1", 7000, "carrier-pigeon"));  // no such kind
    EXPECT_EQ(session.servers().size(), 2u);

    MappingTable stored;
    stored.insert(InputKey(kKeyboardDevice, 0, 57), TargetKey(1, 2, 3));
    session.links().apply(LinkCommand::restore(stored));
    ::testing::internal::CaptureStdout();  // the sinks say where they connect
    session.start();
    PushedDevice* keyboard = last.back();
    keyboard->push({kKeyboardDevice, 0, 57, 1.0f});
    EXPECT_EQ(kept.receive(), "{01:02:03:1.0;}");
    EXPECT_EQ(dropped.receive(), "{01:02:03:1.0;}");

    EXPECT_TRUE(session.removeServer("LocalHost", dropped.port()));
    EXPECT_FALSE(session.removeServer("localhost", dropped.port()));
    keyboard->push({kKeyboardDevice, 0, 57, 0.0f});
    EXPECT_EQ(kept.receive(), "{01:02:03:0.0;}");
    EXPECT_EQ(kept.receive(50ms), std::nullopt);  // once, not twice
    EXPECT_EQ(dropped.receive(100ms), std::nullopt);

    session.prepareSetting();        // ends the session, replaces the devices, forgets the links
    StreamWriter::shared().flush();  // the streams are written on their own thread
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(session.isRunning());
    EXPECT_TRUE(session.mappingTable().empty());
    EXPECT_EQ(alive, 6);
}

// The renderer's packets and OSC go out side by side, each destination in its own protocol; a
// destination that cannot be reached stops neither the session nor the other destinations.
TEST_F(SessionTest, PacketAndOscDestinationsTogetherAndOneUnreachable) {
    testing::UdpReceiver renderer;
    testing::OscReceiver numbered, named;
    Session session(pushedKinds());
    session.prepareSetting();
    auto names = std::make_shared<TargetNames>();
    names->add(1, 2, 3, "Toblin", "Head turn");
    session.setTargetNames(names);
    EXPECT_TRUE(session.addServer("127.0.0.1", renderer.port(), "udp"));
    EXPECT_TRUE(session.addServer("no-such-host.invalid", 9000, "osc"));
    EXPECT_TRUE(session.addServer("127.0.0.1", 0, "osc"));  // resolves, but every send fails
    EXPECT_TRUE(session.addServer("127.0.0.1", numbered.port(), "osc"));
    EXPECT_TRUE(session.addServer("localhost", named.port(), "osc_named"));
    // One protocol per host and port: the renderer's port gets no OSC on top of its packets.
    EXPECT_FALSE(session.addServer("localhost", renderer.port(), "osc"));
    EXPECT_EQ(session.servers().size(), 5u);

    MappingTable stored;
    stored.insert(InputKey(kKeyboardDevice, 0, 57), TargetKey(1, 2, 3));
    session.links().apply(LinkCommand::restore(stored));
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    session.start();
    PushedDevice* keyboard = last.back();
    keyboard->push({kKeyboardDevice, 0, 57, 1.0f});
    EXPECT_EQ(renderer.receive(), "{01:02:03:1.0;}");
    keyboard->push({kKeyboardDevice, 0, 57, -0.5f});
    EXPECT_EQ(renderer.receive(), "{01:02:03:-0.5;}");
    const auto numberedBundles = numbered.waitFor(2);
    const auto namedBundles = named.waitFor(2);
    EXPECT_TRUE(session.isRunning());
    session.stop();
    StreamWriter::shared().flush();  // the streams are written on their own thread
    ::testing::internal::GetCapturedStdout();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("Cannot resolve OSC address [no-such-host.invalid]"), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("OSC send to 127.0.0.1:0 failed"), std::string::npos) << errors;

    ASSERT_EQ(numberedBundles.size(), 2u);
    ASSERT_EQ(namedBundles.size(), 2u);
    const float values[] = {1.0f, -0.5f};
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(numberedBundles[i].messages.size(), 1u);
        EXPECT_EQ(numberedBundles[i].messages[0].address, "/gantrix/1/2/3");
        EXPECT_EQ(numberedBundles[i].messages[0].floats, std::vector<float>{values[i]});
        ASSERT_EQ(namedBundles[i].messages.size(), 1u);
        EXPECT_EQ(namedBundles[i].messages[0].address, "/Toblin/Head_turn");
        EXPECT_EQ(namedBundles[i].messages[0].floats, std::vector<float>{values[i]});
    }
}

TEST_F(SessionTest, TheReportNamesEveryLinkByItsRow) {
    Session session(pushedKinds());
    session.prepareSetting();
    MappingTable stored;
    stored.insert(InputKey(kJoystickDevice, 1, 20), TargetKey(-1, 12, 123));
    stored.insert(InputKey(kKeyboardDevice, 0, 57), TargetKey(3, 1, 7));
    stored.insert(InputKey(9, 8, 7), TargetKey(0, 0, 1));
    session.links().apply(LinkCommand::restore(stored));
    EXPECT_EQ(session.linkReport(),
              (std::vector<std::string>{"Link Joystick 1, Button 1 => (-1,12,123)",
                                        "Link Key - Space => (3,1,7)",
                                        "Link controller (9,8,7) => (0,0,1)"}));
}

// A device whose presence is fixed when it is made.
class TellingDevice : public InputDevice {
public:
    explicit TellingDevice(DevicePresence told) : told_(std::move(told)) {}
    int start() override { return 0; }
    int stop() override { return 0; }
    int poll(EventList& events) override { return static_cast<int>(events.size()); }
    const DevicePresence& presence() const override { return told_; }

private:
    const DevicePresence told_;
};

// Each row shows the presence of the device its type and id name, the rows a learnt MIDI control
// adds too; a device that cannot tell its presence leaves its rows without one. Only the linked
// missing device is told at the start.
TEST_F(SessionTest, RowsShowThePresenceOfTheirDevice) {
    const auto told = [](const std::string& kind, int index) -> DevicePresence {
        if (kind == "joystick")
            return {"Joystick " + std::to_string(index), index == 0, index == 0 ? "Pad" : "",
                    index == 0 ? "" : kNotConnected};
        if (kind == "midi")
            return {"MIDI 0", false, "", "no JACK server running"};
        return {};  // the keyboard cannot tell
    };
    Session session(withDevices(defaultControllerKinds(), [&](const std::string& kind, int index) {
        return std::make_unique<TellingDevice>(told(kind, index));
    }));
    session.prepareSetting();
    const uint16_t cc21 = MidiControl{MidiControl::Kind::cc, 21}.code();
    MappingTable stored;
    stored.insert(InputKey(kMidiDevice, 0, 3), TargetKey(1, 0, 0));
    stored.insert(InputKey(kJoystickDevice, 0, 0), TargetKey(1, 0, 1));
    session.links().apply(LinkCommand::restore(stored));
    const int ccRow = session.controllers().rowFor(InputKey(kMidiDevice, 0, 1, cc21));
    EXPECT_TRUE(session.refreshPresence().empty()) << "scripted devices are not probed";
    EXPECT_EQ(session.rowPresence(1), nullptr) << "nothing known before the polling thread tells";

    session.start();
    std::vector<PresenceChange> changes;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (changes.empty() && std::chrono::steady_clock::now() < deadline) {
        changes = session.refreshPresence();
        std::this_thread::sleep_for(5ms);
    }
    session.stop();
    const PresenceChange midiMissing{told("midi", 0), true};
    EXPECT_EQ(changes, std::vector{midiMissing}) << "joysticks 1 and 2 are missing, not linked";

    const auto presenceOf = [&](const InputKey& key) {
        return session.rowPresence(session.controllers().rowOf(key));
    };
    struct Case {
        InputKey row;
        std::optional<DevicePresence> expected;
    };
    const Case cases[] = {
        {InputKey(kJoystickDevice, 0, 20), told("joystick", 0)},
        {InputKey(kJoystickDevice, 2, 0), told("joystick", 2)},
        {InputKey(kMidiDevice, 0, 16), told("midi", 0)},
        {InputKey(kMidiDevice, 0, 1, cc21), told("midi", 0)},
        {InputKey(kKeyboardDevice, 0, 57), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(session.controllers().rowText(session.controllers().rowOf(c.row)));
        const DevicePresence* shown = presenceOf(c.row);
        ASSERT_EQ(shown != nullptr, c.expected.has_value());
        if (shown != nullptr) {
            EXPECT_EQ(*shown, *c.expected);
        }
    }
    EXPECT_EQ(session.rowPresence(0), nullptr) << "\"Nothing\" has no device";
    EXPECT_GT(ccRow, 0);
}

}  // namespace
}  // namespace gantrix
