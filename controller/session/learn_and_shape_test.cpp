// Learning and shaping on the real backends: MIDI through a private JACK server, a virtual SDL
// game controller and the space bar pressed through XTest on a private X server.

#include <SDL.h>
#include <gtest/gtest.h>
#include <rtmidi/RtMidi.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "controller/diag/log_folder.h"
#include "controller/engine/input_manager.h"
#include "controller/engine/packet_log_sink.h"
#include "controller/input/input_subsystem.h"
#include "controller/input/joystick_device.h"
#include "controller/input/keyboard_device.h"
#include "controller/input/midi_control.h"
#include "controller/input/midi_device.h"
#include "controller/kinds/default_kinds.h"
#include "controller/session/control_learner.h"
#include "tools/testing/jack_server.h"
#include "tools/testing/temp_folder.h"
#include "tools/testing/xvfb_server.h"

// Xlib's macros (None, Status, ...) clash with GoogleTest's names, so it comes after it.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace gantrix {
namespace {

using namespace std::chrono_literals;
using test_services::readFile;

bool logHolds(const std::string& path, const std::vector<std::string>& texts,
              std::chrono::milliseconds patience = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    do {
        const std::string content = readFile(path);
        bool all = true;
        for (const std::string& text : texts) all = all && content.find(text) != std::string::npos;
        if (all)
            return true;
        std::this_thread::sleep_for(5ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

std::optional<InputKey> waitForLearned(const ControlLearner& learner,
                                       std::chrono::milliseconds patience = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!learner.learned() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    return learner.learned();
}

uint16_t code(MidiControl::Kind kind, uint8_t number = 0) {
    return MidiControl{kind, number}.code();
}

Shaping shaping(bool invert, float deadzone, float low, float high, float curve) {
    Shaping s;
    s.invert = invert;
    s.deadzone = deadzone;
    s.min = low;
    s.max = high;
    s.curve = curve;
    return s;
}

class LearnAndShapeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(state.path().empty()) << "no temporary folder for the logs";
        setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    }
    std::string packetLogPath() const { return state.path() + "/packetlog.txt"; }

    test_services::TempFolder state{"learn"};
    MappingTable table;
};

// Two control changes of one channel drive two parts, a note link gets the velocity and the
// release, and a pitch bend link all fourteen bits (12288 gives 50.0; its upper seven 51.2).
TEST_F(LearnAndShapeTest, MidiControlsOfOneChannelDriveTheirOwnParts) {
    test_services::JackServer jack;
    ASSERT_TRUE(jack.running()) << "jackd is needed: " << jack.error();
    jack.makeDefault();
    RtMidiOut instrument(RtMidi::UNIX_JACK, "surface");
    instrument.openVirtualPort("out");

    using Kind = MidiControl::Kind;
    table.insert(InputKey(kMidiDevice, 0, 1, code(Kind::cc, 21)), TargetKey(1, 0, 1));
    table.insert(InputKey(kMidiDevice, 0, 1, code(Kind::cc, 22)), TargetKey(1, 0, 2));
    table.setShaping(InputKey(kMidiDevice, 0, 1, code(Kind::cc, 22)),
                     shaping(true, 0, -100, 100, 1));
    table.insert(InputKey(kMidiDevice, 0, 2, code(Kind::note, 60)), TargetKey(1, 0, 3));
    table.insert(InputKey(kMidiDevice, 0, 3, code(Kind::bend)), TargetKey(1, 0, 4));

    MidiDevice midi(0, MidiBackend::jack);
    Destinations destinations;
    InputManager manager(table, destinations);
    manager.addDevice(midi);
    PacketLogSink packetLog(packetLogPath());
    destinations.add(packetLog);
    manager.start();
    // A connection carries messages from one of the server's next cycles on: repeat the first.
    std::vector<unsigned char> first{0xB0, 21, 127};
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    do {
        instrument.sendMessage(&first);
    } while (!logHolds(packetLogPath(), {"01:00:01:100.0;"}, 100ms) &&
             std::chrono::steady_clock::now() < deadline);
    for (std::vector<unsigned char> message : std::vector<std::vector<unsigned char>>{
             {0xB0, 22, 127}, {0x91, 60, 127}, {0x81, 60, 64}, {0xE2, 0x00, 0x60}}) {
        instrument.sendMessage(&message);
        std::this_thread::sleep_for(20ms);  // one cycle each: their order in the log is fixed
    }
    const bool arrived = logHolds(packetLogPath(), {"01:00:02:-100.0;", "01:00:03:100.0;",
                                                    "01:00:03:-100.0;", "01:00:04:50.0;"});
    manager.stop();
    const std::string log = readFile(packetLogPath());
    EXPECT_TRUE(arrived) << log;
    EXPECT_EQ(log.find("01:00:02:100.0;"), std::string::npos) << "CC 22 must not reach CC 21's";
    EXPECT_EQ(log.find("01:00:01:-100.0;"), std::string::npos) << log;
}

class VirtualPadTest : public LearnAndShapeTest {
protected:
    void SetUp() override {
        LearnAndShapeTest::SetUp();
        ASSERT_TRUE(sdl.ready()) << sdl.error();
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 7, 10, 1);
        ASSERT_GE(index, 0) << SDL_GetError();
        pad = SDL_JoystickOpen(index);
        ASSERT_NE(pad, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        if (pad != nullptr)
            SDL_JoystickClose(pad);
        SDL_JoystickDetachVirtual(0);
    }

    InputSubsystem sdl;
    SDL_Joystick* pad = nullptr;
};

// Learning without a session: jitter of a quarter of the range or less is no move; the axis
// moved further is learned, also when it does not rest at the centre.
TEST_F(VirtualPadTest, LearningTakesTheAxisMovedAQuarterOfItsRange) {
    SDL_JoystickSetVirtualAxis(pad, 2, -32768);  // resting at one end, as a trigger does
    JoystickDevice joystick(0);
    Destinations destinations;
    InputManager manager(table, destinations);
    manager.addDevice(joystick);
    ControlLearner learner(defaultControllerKinds());
    manager.setEventWatch(&learner);
    manager.startListening(InputManager::ListenFor::learning);
    ASSERT_TRUE(manager.isListening());
    EXPECT_FALSE(manager.isRunning()) << "listening is no session";
    std::this_thread::sleep_for(60ms);  // the baseline and the resting values are taken

    SDL_JoystickSetVirtualAxis(pad, 0, 8000);    // 24 of 200: jitter
    SDL_JoystickSetVirtualAxis(pad, 2, -20000);  // 39 from its rest at -100
    std::this_thread::sleep_for(60ms);
    EXPECT_FALSE(learner.learned()) << learner.learned()->key;
    SDL_JoystickSetVirtualAxis(pad, 2, -10000);  // 69 from its rest
    const auto learned = waitForLearned(learner);
    manager.setEventWatch(nullptr);
    manager.stop();
    ASSERT_TRUE(learned);
    EXPECT_EQ(*learned, InputKey(kJoystickDevice, 0, 2));
    EXPECT_FALSE(logHolds(logFolder() + "debug.txt", {"- Input:"}, 0ms))
        << "listening traces nothing";
}

// With and without a running session: a session keeps sending what is linked while it learns.
TEST_F(VirtualPadTest, LearningTakesAPressedButtonWithAndWithoutASession) {
    table.insert(InputKey(kJoystickDevice, 0, 0), TargetKey(1, 0, 0));
    for (const bool session : {false, true}) {
        SCOPED_TRACE(session ? "session" : "listening");
        SDL_JoystickSetVirtualButton(pad, 2, SDL_RELEASED);
        SDL_JoystickSetVirtualAxis(pad, 0, 0);
        JoystickDevice joystick(0);
        Destinations destinations;
        InputManager manager(table, destinations);
        manager.addDevice(joystick);
        PacketLogSink packetLog(packetLogPath());
        destinations.add(packetLog);
        ControlLearner learner(defaultControllerKinds());
        manager.setEventWatch(&learner);
        if (session)
            manager.start();
        else
            manager.startListening(InputManager::ListenFor::learning);
        EXPECT_EQ(manager.isRunning(), session);
        std::this_thread::sleep_for(60ms);
        SDL_JoystickSetVirtualButton(pad, 2, SDL_PRESSED);
        const auto learned = waitForLearned(learner);
        SDL_JoystickSetVirtualAxis(pad, 0, 32767);  // linked: sent only in a session
        const bool sent = logHolds(packetLogPath(), {"01:00:00:100.0;"}, session ? 5s : 100ms);
        manager.setEventWatch(nullptr);
        manager.stop();
        ASSERT_TRUE(learned);
        EXPECT_EQ(*learned, InputKey(kJoystickDevice, 0, JoystickDevice::kFirstButtonChannel + 2));
        EXPECT_EQ(sent, session) << readFile(packetLogPath());
    }
}

// Each axis's link shapes its value on the polling thread: inverted, held in the dead zone,
// clipped to its range, bent by its curve.
TEST_F(VirtualPadTest, EachLinkShapesItsAxis) {
    const struct {
        int axis;
        int16_t raw;
        Shaping shaping;
        const char* expected;  // in the packet log
        const char* unshaped;  // what the value would have been
    } cases[] = {
        {0, 32767, shaping(true, 0, -100, 100, 1), "01:00:00:-100.0;", "01:00:00:100.0;"},
        {1, -2000, shaping(false, 0.1f, -100, 100, 1), "01:00:01:0.0;", "01:00:01:6.1;"},
        {2, 32767, shaping(false, 0, -50, 50, 1), "01:00:02:50.0;", "01:00:02:100.0;"},
        {3, 16384, shaping(false, 0, -100, 100, 2), "01:00:03:25.0;", "01:00:03:50.0;"},
    };
    for (const auto& c : cases) {
        const InputKey key(kJoystickDevice, 0, c.axis);
        table.insert(key, TargetKey(1, 0, static_cast<int16_t>(c.axis)));
        table.setShaping(key, c.shaping);
    }
    JoystickDevice joystick(0);
    Destinations destinations;
    InputManager manager(table, destinations);
    manager.addDevice(joystick);
    PacketLogSink packetLog(packetLogPath());
    destinations.add(packetLog);
    manager.start();
    std::this_thread::sleep_for(60ms);  // the baseline
    for (const auto& c : cases) SDL_JoystickSetVirtualAxis(pad, c.axis, c.raw);
    std::vector<std::string> expected;
    for (const auto& c : cases) expected.push_back(c.expected);
    const bool arrived = logHolds(packetLogPath(), expected);
    manager.stop();
    const std::string log = readFile(packetLogPath());
    EXPECT_TRUE(arrived) << log;
    for (const auto& c : cases) EXPECT_EQ(log.find(c.unshaped), std::string::npos) << log;
}

TEST_F(LearnAndShapeTest, LearningTakesTheSpaceBar) {
    test_services::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.running()) << "Xvfb is needed: " << xvfb.error();
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    Display* typist = XOpenDisplay(xvfb.display().c_str());
    ASSERT_NE(typist, nullptr);

    KeyboardDevice keyboard(0);
    Destinations destinations;
    InputManager manager(table, destinations);
    manager.addDevice(keyboard);
    ControlLearner learner(defaultControllerKinds());
    manager.setEventWatch(&learner);
    manager.startListening(InputManager::ListenFor::learning);
    std::this_thread::sleep_for(60ms);
    EXPECT_FALSE(learner.learned());
    // The keyboard connects on the polling thread; under load a press may come before it reads
    // the keys and be taken as their state at rest, so the press is made again until learned.
    std::optional<InputKey> learned;
    for (int attempt = 0; attempt < 10 && !learned; ++attempt) {
        XTestFakeKeyEvent(typist, 65, True, 0);  // space bar
        XSync(typist, False);
        learned = waitForLearned(learner, 500ms);
        XTestFakeKeyEvent(typist, 65, False, 0);
        XSync(typist, False);
        if (!learned)
            learned = waitForLearned(learner, 100ms);
    }
    manager.setEventWatch(nullptr);
    manager.stop();
    XCloseDisplay(typist);
    ASSERT_TRUE(learned);
    EXPECT_EQ(*learned, InputKey(kKeyboardDevice, 0, 57));
}

}  // namespace
}  // namespace gantrix
