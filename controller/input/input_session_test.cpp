// Whole sessions of the input manager with the controller's five devices (three joysticks, one
// MIDI input, one keyboard) on their real backends, and with every backend missing.
#include <SDL.h>
#include <gtest/gtest.h>
#include <rtmidi/RtMidi.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "controller/diag/log_folder.h"
#include "controller/diag/trace.h"
#include "controller/engine/input_manager.h"
#include "controller/engine/mapping_table.h"
#include "controller/engine/packet_log_sink.h"
#include "controller/input/input_subsystem.h"
#include "controller/input/joystick_device.h"
#include "controller/input/keyboard_device.h"
#include "controller/input/midi_device.h"
#include "tools/testing/jack_server.h"
#include "tools/testing/temp_folder.h"
#include "tools/testing/xvfb_server.h"

// Xlib's macros (None, Status, ...) clash with GoogleTest's names, so it comes after it.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace gantrix {
namespace {

using namespace std::chrono_literals;

std::string readFile(const std::string& path) {
    flushLogs();  // the log writer writes on its own thread
    return test_services::readFile(path);
}

// Waits until the file holds every one of the texts; false when the time is up.
bool waitForTexts(const std::string& path, const std::vector<std::string>& texts,
                  std::chrono::milliseconds patience = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string content = readFile(path);
        bool all = true;
        for (const std::string& text : texts) all = all && content.find(text) != std::string::npos;
        if (all)
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// The devices as the controller list registers them.
struct ControllerDevices {
    JoystickDevice joystick0{0};
    JoystickDevice joystick1{1};
    JoystickDevice joystick2{2};
    MidiDevice midi{0, MidiBackend::jack};
    KeyboardDevice keyboard{0};

    void registerWith(InputManager& manager) {
        for (InputDevice* device : std::initializer_list<InputDevice*>{
                 &joystick0, &joystick1, &joystick2, &midi, &keyboard}) {
            manager.addDevice(*device);
        }
    }
};

class InputSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(state.path().empty()) << "no temporary folder for the logs";
        setenv("XDG_STATE_HOME", state.path().c_str(), 1);
        links.insert(InputKey(kKeyboardDevice, 0, 57), TargetKey(1, 2, 3));
        links.insert(InputKey(kJoystickDevice, 0, 20), TargetKey(4, 5, 6));
        links.insert(InputKey(kMidiDevice, 0, 5), TargetKey(7, 8, 9));
    }

    std::string packetLogPath() const { return state.path() + "/packetlog.txt"; }

    test_services::TempFolder state{"session"};
    MappingTable links;
};

TEST_F(InputSessionTest, SessionGoesOnWhenNoBackendIsThere) {
    test_services::JackLock jackTurn;  // the MIDI device opens a JACK client
    ASSERT_TRUE(jackTurn.held()) << jackTurn.error();
    unsetenv("DISPLAY");
    const std::string absent = "gantrix-absent-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", absent.c_str(), 1);

    ControllerDevices devices;
    Destinations destinations;
    InputManager manager(links, destinations);
    devices.registerWith(manager);
    PacketLogSink packetLog(packetLogPath());
    destinations.add(packetLog);

    for (int session = 0; session < 2; ++session) {
        manager.start();
        ASSERT_TRUE(manager.isRunning());
        std::this_thread::sleep_for(50ms);
        manager.stop();
        EXPECT_FALSE(manager.isRunning());
    }
    EXPECT_EQ(readFile(packetLogPath()), "logfile started!\n\n") << "no controller, no packet";
    const std::string keyboardLog = readFile(logFolder() + "kblog.txt");
    EXPECT_NE(keyboardLog.find("ERROR: directinput device not initialized\n"), std::string::npos)
        << keyboardLog;
    EXPECT_EQ(keyboardLog.find("keyboard polling in action"), std::string::npos);
}

TEST_F(InputSessionTest, EveryKindOfControllerReachesThePackets) {
    test_services::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.running()) << "Xvfb is needed: " << xvfb.error();
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    test_services::JackServer jack;
    ASSERT_TRUE(jack.running()) << "jackd is needed: " << jack.error();
    jack.makeDefault();

    RtMidiOut instrument(RtMidi::UNIX_JACK, "instrument");
    instrument.openVirtualPort("out");
    InputSubsystem sdl;  // keeps the virtual controller attached across the devices' stops
    ASSERT_TRUE(sdl.ready()) << sdl.error();
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 7, 10, 1);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* pad = SDL_JoystickOpen(index);
    ASSERT_NE(pad, nullptr) << SDL_GetError();
    Display* typist = XOpenDisplay(xvfb.display().c_str());
    ASSERT_NE(typist, nullptr);

    ControllerDevices devices;
    Destinations destinations;
    InputManager manager(links, destinations);
    devices.registerWith(manager);
    PacketLogSink packetLog(packetLogPath());
    destinations.add(packetLog);
    manager.start();
    // The keyboard logs each poll: once it has, every device is started and has taken its
    // baseline.
    ASSERT_TRUE(waitForTexts(logFolder() + "kblog.txt", {"keyboard polling in action"}));

    XTestFakeKeyEvent(typist, 65, True, 0);  // space bar
    XSync(typist, False);
    SDL_JoystickSetVirtualButton(pad, 0, SDL_PRESSED);
    // A MIDI connection carries messages from one of the server's next cycles on, so the control
    // change is repeated until it comes through.
    std::vector<unsigned char> controlChange{0xB4, 7, 127};
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    do {
        instrument.sendMessage(&controlChange);
    } while (!waitForTexts(packetLogPath(), {"07:08:09:100.0;"}, 100ms) &&
             std::chrono::steady_clock::now() < deadline);

    const bool arrived =
        waitForTexts(packetLogPath(), {"01:02:03:1.0;", "04:05:06:100.0;", "07:08:09:100.0;"});
    manager.stop();
    EXPECT_TRUE(arrived) << readFile(packetLogPath());

    XTestFakeKeyEvent(typist, 65, False, 0);
    XCloseDisplay(typist);
    SDL_JoystickClose(pad);
}

}  // namespace
}  // namespace gantrix
