// The keyboard's X server ending under a windowed session whose window lives elsewhere: on the
// offscreen platform, or on a second X server. The keyboard device reads the X server named by
// DISPLAY (XOpenDisplay(nullptr)), whatever the window toolkit uses, so with the window elsewhere
// the keyboard's server can end alone. Then the keyboard stops and says so once, and the window
// and the session go on with the joysticks and MIDI: their packets keep arriving.
//
// (A window on the keyboard's own X server cannot outlive it: the toolkit ends the program when
// its display goes. That is the toolkit's design, not a case for the keyboard.)
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller/app/app_test_support.h"
#include "controller/app/main_window.h"
#include "controller/app/session_controls.h"
#include "controller/app/settings_commands.h"
#include "controller/app/show_test_support.h"
#include "controller/diag/stream_writer.h"
#include "controller/engine/testing/udp_receiver.h"
#include "controller/input/keyboard_device.h"
#include "tools/testing/temp_folder.h"
#include "tools/testing/xvfb_server.h"

// Xlib's macros clash with GoogleTest's and Qt's names, so it comes last.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace gantrix {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedDevice;

constexpr unsigned int kSpaceKeyCode = 65;

// Presses and releases keys on one X server through XTest.
class Typist {
public:
    explicit Typist(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}
    ~Typist() { close(); }
    bool ready() const { return display_ != nullptr; }
    void key(unsigned int code, bool down) {
        XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
        XFlush(display_);
    }
    // Before the server ends: a connection to a dead server would end this test program.
    void close() {
        if (display_ != nullptr)
            XCloseDisplay(display_);
        display_ = nullptr;
    }

private:
    Display* display_;
};

enum class WindowPlace { offscreen, otherXServer };
void PrintTo(WindowPlace place, std::ostream* out) {
    *out << (place == WindowPlace::offscreen ? "offscreen" : "on another X server");
}

class KeyboardDisplayEndsTest : public ::testing::TestWithParam<WindowPlace> {};

TEST_P(KeyboardDisplayEndsTest, JoysticksAndMidiGoOnWhenTheKeyboardsXServerEnds) {
    test_services::XvfbServer keyboardServer;
    ASSERT_TRUE(keyboardServer.running()) << "Xvfb is needed: " << keyboardServer.error();
    std::optional<test_services::XvfbServer> windowServer;
    if (GetParam() == WindowPlace::otherXServer) {
        windowServer.emplace();
        ASSERT_TRUE(windowServer->running()) << windowServer->error();
    }
    test_services::TempFolder folder("keyboard-display-ends");
    setenv("XDG_STATE_HOME", folder.file("state").c_str(), 1);
    setenv("XDG_CONFIG_HOME", folder.file("config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
    setenv("DISPLAY", keyboardServer.display().c_str(), 1);  // the keyboard's server only

    testing::UdpReceiver receiver;
    testing::writeShow(folder);
    folder.write("show.ssf",  // the show's scene, sending to the receiver
                 "<scene world=\"w\" maincamera=\"0\" nickname=\"Stage\" server=\"127.0.0.1\" "
                 "port=\"" +
                     std::to_string(receiver.port()) +
                     "\"><puppet id=\"0\" rgm=\"..\\\\rez\\\\dog.rgm\" position=\"0,0,0\" "
                     "scale=\"1,1,1\" orientation=\"0,0,0\"/></scene>");
    std::ofstream(folder.file("links.gxs"))
        << "<?xml version=\"1.0\"?>\n<gxs><scene file=\"show.ssf\"/><puppet id=\"0\">"
           "<map type=\"2\" num=\"0\" channel=\"57\" action=\"0\" object=\"0\" joint=\"1\"/>"
           "<map type=\"1\" num=\"0\" channel=\"0\" action=\"0\" object=\"0\" joint=\"0\"/>"
           "<map type=\"0\" num=\"0\" channel=\"1\" action=\"0\" object=\"0\" joint=\"2\"/>"
           "</puppet></gxs>\n";

    std::string program = "keyboard_display_ends_test";
    std::string displayOption = "-display";
    std::string windowDisplay = windowServer ? windowServer->display() : std::string();
    std::vector<char*> argv{program.data()};
    if (windowServer) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        argv.push_back(displayOption.data());  // the window's server, not the keyboard's
        argv.push_back(windowDisplay.data());
    } else {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    argv.push_back(nullptr);
    int argc = static_cast<int>(argv.size()) - 1;
    QApplication application(argc, argv.data());

    // The real keyboard device; the joystick and MIDI devices are stand-ins the test moves.
    std::map<std::string, std::vector<ScriptedDevice*>> standIns;
    auto kinds = withDevices(defaultControllerKinds(), [&](const std::string& kind, int index) {
        if (kind == "keyboard")
            return std::unique_ptr<InputDevice>(std::make_unique<KeyboardDevice>(index));
        auto device = std::make_unique<ScriptedDevice>();
        standIns[kind].push_back(device.get());
        return std::unique_ptr<InputDevice>(std::move(device));
    });
    testing::ScriptedInteraction modals;
    MainWindow window(modals, kinds);
    window.settingsCommands().openSettingFile(folder.file("links.gxs"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.serverBox().setCurrentIndex(2);  // the scene's server: the receiver
    emit window.serverBox().activated(2);
    ASSERT_TRUE(window.sessionControls().serverChosen());
    ASSERT_FALSE(standIns["joystick"].empty());
    ASSERT_FALSE(standIns["midi"].empty());
    ScriptedDevice& joystick = *standIns["joystick"][0];
    ScriptedDevice& midi = *standIns["midi"][0];

    QTest::mouseClick(&window.sessionButton(), Qt::LeftButton);
    ASSERT_TRUE(window.inputManager().isRunning());

    // The keyboard reads the keyboard's server.
    Typist typist(keyboardServer.display());
    ASSERT_TRUE(typist.ready());
    typist.key(kSpaceKeyCode, true);
    EXPECT_EQ(receiver.receive().value_or("(none)"), "{00:00:01:1.0;}");
    typist.key(kSpaceKeyCode, false);
    EXPECT_EQ(receiver.receive().value_or("(none)"), "{00:00:01:0.0;}");
    typist.close();

    ::testing::internal::CaptureStderr();
    keyboardServer.stop();
    std::vector<std::string> afterEnd;
    for (int round = 0; round < 5; ++round) {
        const float value = static_cast<float>(10 * (round + 1));
        joystick.push({kJoystickDevice, 0, 0, value});
        afterEnd.push_back(receiver.receive().value_or("(none)"));
        midi.push({kMidiDevice, 0, 1, -value});
        afterEnd.push_back(receiver.receive().value_or("(none)"));
        QTest::qWait(20);  // the window keeps handling its events
    }
    const bool runningAfterEnd = window.inputManager().isRunning();
    const bool windowShown = window.isVisible();
    QTest::mouseClick(&window.sessionButton(), Qt::LeftButton);  // the mouse still stops it
    StreamWriter::shared().flush();  // the streams are written on their own thread
    const std::string said = ::testing::internal::GetCapturedStderr();

    std::vector<std::string> expected;
    for (int round = 0; round < 5; ++round) {
        const std::string value = std::to_string(10 * (round + 1)) + ".0";
        expected.push_back("{00:00:00:" + value + ";}");
        expected.push_back("{00:00:02:-" + value + ";}");
    }
    EXPECT_EQ(afterEnd, expected);
    EXPECT_TRUE(runningAfterEnd);
    EXPECT_TRUE(windowShown);
    EXPECT_FALSE(window.inputManager().isRunning());
    const std::string lost = "Keyboard: the X server has gone away";
    ASSERT_NE(said.find(lost), std::string::npos) << said;
    EXPECT_EQ(said.find(lost), said.rfind(lost)) << "said more than once:\n" << said;
}

INSTANTIATE_TEST_SUITE_P(Windows, KeyboardDisplayEndsTest,
                         ::testing::Values(WindowPlace::offscreen, WindowPlace::otherXServer),
                         [](const auto& info) {
                             return info.param == WindowPlace::offscreen ? "Offscreen"
                                                                         : "OnAnotherXServer";
                         });

}  // namespace
}  // namespace gantrix
