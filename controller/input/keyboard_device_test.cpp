#include "controller/input/keyboard_device.h"
#include "controller/diag/trace.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "controller/diag/log_folder.h"
#include "controller/diag/log_rotation.h"
#include "controller/diag/stream_writer.h"
#include "controller/input/device_status.h"
#include "controller/input/input_subsystem.h"
#include "tools/testing/temp_folder.h"
#include "tools/testing/unused_display.h"
#include "tools/testing/xvfb_server.h"

// Xlib's macros (None, Status, ...) clash with GoogleTest's names, so it comes after it.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace gantrix {
namespace {

constexpr int kXSpace = 65;  // X key code of the space bar, key code 57
constexpr std::chrono::seconds kPatience{10};

InputEvent key(int16_t channel, float value) {
    return {kKeyboardDevice, 0, channel, value};
}

// Each test has its own X server, pressed through XTest, and its own log folder.
class KeyboardDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb.running()) << "Xvfb is needed for the keyboard tests: " << xvfb.error();
        ASSERT_FALSE(state.path().empty()) << "no temporary folder for the logs";
        setenv("DISPLAY", xvfb.display().c_str(), 1);
        setenv("XDG_STATE_HOME", state.path().c_str(), 1);
        typist = XOpenDisplay(xvfb.display().c_str());
        ASSERT_NE(typist, nullptr) << "cannot connect to " << xvfb.display();
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(typist, &event, &error, &major, &minor))
            << "the X server has no XTest extension";
    }

    void TearDown() override {
        if (typist != nullptr)
            XCloseDisplay(typist);
    }

    // Presses or releases a key and waits until the server has done it.
    void setKey(int xKeyCode, bool down) {
        XTestFakeKeyEvent(typist, static_cast<unsigned int>(xKeyCode), down ? True : False, 0);
        XSync(typist, False);
    }

    // Polls once the device's reader has seen every key pressed so far: a key pressed through
    // XTest reaches the reader's thread a moment after the press returns.
    static EventList poll(KeyboardDevice& device) {
        EventList events;
        device.catchUp(kPatience);
        device.poll(events);
        return events;
    }

    static std::string keyboardLog() {
        flushLogs();  // the log writer writes on its own thread
        std::ifstream file(logFolder() + "kblog.txt");
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    test_services::XvfbServer xvfb;
    test_services::TempFolder state{"kblog"};
    Display* typist = nullptr;
};

// A session's device tells its life; one polled only to show or learn values (quiet) writes no
// session line, and a later session tells its life again.
TEST_F(KeyboardDeviceTest, LogTellsTheDeviceLifeInASessionOnly) {
    KeyboardDevice keyboard(0);
    EXPECT_EQ(keyboardLog(), "keyboard log started\n\n");
    const std::string sessionLines =
        "keyboard initialized!\n"
        "keyboard polling in action...\n"
        "keyboard polling in action...\n"
        "keyboard released!\n";
    const struct {
        bool sessionLines;
        std::string logAfter;
    } runs[] = {
        {false, "keyboard log started\n\n"},
        {true, "keyboard log started\n\n" + sessionLines},
        {false, "keyboard log started\n\n" + sessionLines},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.sessionLines ? "session" : "quiet");
        keyboard.setLogging(run.sessionLines);
        EXPECT_EQ(keyboard.start(), kKeyboardReady);
        EXPECT_TRUE(InputSubsystem::sharedExists());
        poll(keyboard);
        poll(keyboard);
        EXPECT_EQ(keyboard.stop(), kDeviceOk);
        EXPECT_FALSE(InputSubsystem::sharedExists())
            << "a keyboard stop forgets the shared subsystem";
        EXPECT_EQ(keyboardLog(), run.logAfter);
    }
}

TEST_F(KeyboardDeviceTest, ALogThatPassesTheLimitGoesToDotOneAndANewOneStarts) {
    std::ofstream(logFolder() + "kblog.txt.1") << "older";
    setLogRotationLimitForTests(50);
    KeyboardDevice keyboard(0);
    EXPECT_EQ(keyboard.start(), kKeyboardReady);
    poll(keyboard);  // 74 bytes: kept as ".1"
    EXPECT_EQ(keyboard.stop(), kDeviceOk);
    flushLogs();  // the writer checks the limit as it writes
    setLogRotationLimitForTests(0);

    flushLogs();
    std::ifstream file(logFolder() + "kblog.txt.1");
    std::ostringstream previous;
    previous << file.rdbuf();
    EXPECT_EQ(previous.str(),
              "keyboard log started\n\n"
              "keyboard initialized!\n"
              "keyboard polling in action...\n");
    EXPECT_EQ(keyboardLog(), "keyboard released!\n");
}

TEST_F(KeyboardDeviceTest, HeldSpaceBarIsReportedOncePressedAndOnceReleased) {
    KeyboardDevice keyboard(0);
    ASSERT_EQ(keyboard.start(), kKeyboardReady);
    EXPECT_TRUE(poll(keyboard).empty());

    setKey(kXSpace, true);
    EXPECT_EQ(poll(keyboard), EventList{key(57, 1.0f)});
    EXPECT_TRUE(poll(keyboard).empty()) << "a held key is reported once";
    EXPECT_TRUE(poll(keyboard).empty());

    setKey(kXSpace, false);
    EXPECT_TRUE(keyboard.catchUp(kPatience));
    EventList events{key(99, 0.5f)};  // poll appends and returns the list's size
    EXPECT_EQ(keyboard.poll(events), 2);
    EXPECT_EQ(events, (EventList{key(99, 0.5f), key(57, 0.0f)}));
    keyboard.stop();
}

// Nobody waits for the reader here: its own thread follows the key and the polls see it.
TEST_F(KeyboardDeviceTest, PollsSeeAKeyWithoutWaitingForTheReader) {
    KeyboardDevice keyboard(0);
    ASSERT_EQ(keyboard.start(), kKeyboardReady);
    EXPECT_TRUE(poll(keyboard).empty());

    setKey(kXSpace, true);
    EventList events;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (events.empty() && std::chrono::steady_clock::now() < deadline) {
        keyboard.poll(events);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(events, EventList{key(57, 1.0f)});
    keyboard.stop();
}

// The keyboard is the show's whatever window has it: a client that grabs it (a menu, a screen
// locker's dialog) does not hide the keys from the device.
TEST_F(KeyboardDeviceTest, KeysAreReportedWhileAnotherClientGrabsTheKeyboard) {
    KeyboardDevice keyboard(0);
    ASSERT_EQ(keyboard.start(), kKeyboardReady);
    EXPECT_TRUE(poll(keyboard).empty());
    ASSERT_EQ(XGrabKeyboard(typist, DefaultRootWindow(typist), False, GrabModeAsync, GrabModeAsync,
                            CurrentTime),
              GrabSuccess);

    setKey(kXSpace, true);
    EXPECT_EQ(poll(keyboard), EventList{key(57, 1.0f)});
    setKey(kXSpace, false);
    EXPECT_EQ(poll(keyboard), EventList{key(57, 0.0f)});
    XUngrabKeyboard(typist, CurrentTime);
    keyboard.stop();
}

// On an X server without XInput2 2.1 the reader reads the whole table every 2 ms instead of
// following events: the same presses, releases and taps reach the polls.
TEST_F(KeyboardDeviceTest, WithoutTheInputExtensionTheReaderReadsTheTable) {
    KeyboardReader::useInputExtensionForTests(false);
    KeyboardDevice keyboard(0);
    const bool started = keyboard.start() == kKeyboardReady;
    KeyboardReader::useInputExtensionForTests(true);
    ASSERT_TRUE(started);
    EXPECT_TRUE(poll(keyboard).empty());

    setKey(kXSpace, true);
    EXPECT_EQ(poll(keyboard), EventList{key(57, 1.0f)});
    setKey(kXSpace, false);
    EXPECT_EQ(poll(keyboard), EventList{key(57, 0.0f)});
    setKey(kXSpace, true);
    setKey(kXSpace, false);
    EXPECT_TRUE(poll(keyboard).empty()) << "a tap between two polls";

    setKey(kXSpace, true);  // seen by the reader's own reading, nobody waiting for it
    EventList events;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (events.empty() && std::chrono::steady_clock::now() < deadline) {
        keyboard.poll(events);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(events, EventList{key(57, 1.0f)});
    keyboard.stop();
}

// Any key of the device's set, pressed or released, wakes the polling thread from the reader's
// own thread, whether it follows XInput2's events or reads the table; no wake comes once the
// device stopped.
TEST_F(KeyboardDeviceTest, AKeyChangeWakesThePollingThread) {
    constexpr int kXLetterA = 38;  // key code 30
    struct : InputWakeup {
        void wake() override { ++wakes; }
        std::atomic<int> wakes{0};
    } wakeup;
    const auto wokenPast = [&](int count) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (wakeup.wakes <= count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return wakeup.wakes > count;
    };
    for (const bool extension : {true, false}) {
        SCOPED_TRACE(extension ? "following events" : "reading the table");
        auto keys = std::make_shared<KeyboardDevice::KeySet>();
        keys->add(30);
        KeyboardDevice keyboard(0, keys);
        ASSERT_TRUE(keyboard.wakeOnInput(&wakeup));
        KeyboardReader::useInputExtensionForTests(extension);
        const bool started = keyboard.start() == kKeyboardReady;
        KeyboardReader::useInputExtensionForTests(true);
        ASSERT_TRUE(started);
        EXPECT_TRUE(poll(keyboard).empty());

        int woken = wakeup.wakes;
        setKey(kXLetterA, true);
        EXPECT_TRUE(wokenPast(woken)) << "pressed";
        EXPECT_EQ(poll(keyboard), EventList{key(30, 1.0f)});
        woken = wakeup.wakes;
        setKey(kXLetterA, false);
        EXPECT_TRUE(wokenPast(woken)) << "released";
        EXPECT_EQ(poll(keyboard), EventList{key(30, 0.0f)});

        keyboard.stop();
        keyboard.wakeOnInput(nullptr);
        woken = wakeup.wakes;
        setKey(kXLetterA, true);
        setKey(kXLetterA, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(wakeup.wakes, woken) << "after the stop";
    }
}

TEST_F(KeyboardDeviceTest, TapBetweenTwoPollsReportsNothing) {
    KeyboardDevice keyboard(0);
    ASSERT_EQ(keyboard.start(), kKeyboardReady);
    poll(keyboard);
    setKey(kXSpace, true);
    setKey(kXSpace, false);
    EXPECT_TRUE(poll(keyboard).empty());
    keyboard.stop();
}

TEST_F(KeyboardDeviceTest, EveryKeyDownAtTheFirstPollIsReportedInKeyCodeOrder) {
    // X key codes 8 and 255 are the ends of the table's range (key codes 0 and 247).
    for (int xKeyCode : {255, kXSpace, 9, 8}) setKey(xKeyCode, true);
    KeyboardDevice keyboard(0);
    ASSERT_EQ(keyboard.start(), kKeyboardReady);
    EXPECT_EQ(poll(keyboard),
              (EventList{key(0, 1.0f), key(1, 1.0f), key(57, 1.0f), key(247, 1.0f)}));
    keyboard.stop();
}

// A password typed into another window must reach no trace or log: a device given the keys that
// have rows reports those keys and no other, pressed before or during the session.
TEST_F(KeyboardDeviceTest, ADeviceReportsOnlyTheKeysItIsGiven) {
    constexpr int kXLetterA = 38;  // key code 30
    KeyboardDevice::ReportedKeys spaceOnly;
    spaceOnly.set(57);
    setKey(kXLetterA, true);
    KeyboardDevice keyboard(0, spaceOnly);
    ASSERT_EQ(keyboard.start(), kKeyboardReady);
    EXPECT_TRUE(poll(keyboard).empty());
    setKey(kXSpace, true);
    setKey(kXLetterA, false);
    EXPECT_EQ(poll(keyboard), EventList{key(57, 1.0f)});
    setKey(kXLetterA, true);
    setKey(kXSpace, false);
    EXPECT_EQ(poll(keyboard), EventList{key(57, 0.0f)});
    setKey(kXLetterA, false);
    keyboard.stop();
}

// A key that gets its row while the device runs (linked, or learned) is reported from then on,
// and while the user is learning every key is, so that any key can be learned.
TEST_F(KeyboardDeviceTest, KeysAddedToTheSharedSetAndKeysWhileLearningAreReported) {
    constexpr int kXLetterA = 38;  // key code 30
    constexpr int kXLetterB = 56;  // key code 48
    auto keys = std::make_shared<KeyboardDevice::KeySet>();
    keys->add(57);
    KeyboardDevice keyboard(0, keys);
    ASSERT_EQ(keyboard.start(), kKeyboardReady);
    setKey(kXLetterA, true);
    EXPECT_TRUE(poll(keyboard).empty()) << "A has no row yet";
    setKey(kXLetterA, false);
    EXPECT_TRUE(poll(keyboard).empty());

    keys->add(30);
    setKey(kXLetterA, true);
    EXPECT_EQ(poll(keyboard), EventList{key(30, 1.0f)});
    setKey(kXLetterA, false);
    EXPECT_EQ(poll(keyboard), EventList{key(30, 0.0f)});

    keys->setLearning(true);
    setKey(kXLetterB, true);
    EXPECT_EQ(poll(keyboard), EventList{key(48, 1.0f)});
    keys->setLearning(false);
    setKey(kXLetterB, false);
    EXPECT_TRUE(poll(keyboard).empty()) << "B got no row: its release is not reported";
    keyboard.stop();
}

// A crash's keyboard log must survive the restart: the next device keeps it as "kblog.txt.1".
TEST_F(KeyboardDeviceTest, TheNextRunKeepsThePreviousKeyboardLog) {
    {
        KeyboardDevice first(0);
        ASSERT_EQ(first.start(), kKeyboardReady);
        // No stop: a crash leaves the log as it was.
    }
    KeyboardDevice second(0);
    flushLogs();
    std::ifstream file(logFolder() + "kblog.txt.1");
    std::ostringstream previous;
    previous << file.rdbuf();
    EXPECT_EQ(previous.str(), "keyboard log started\n\nkeyboard initialized!\n");
    EXPECT_EQ(keyboardLog(), "keyboard log started\n\n");
}

TEST_F(KeyboardDeviceTest, DevicesShareThePreviousTable) {
    KeyboardDevice first(0);
    KeyboardDevice second(0);
    ASSERT_EQ(first.start(), kKeyboardReady);
    ASSERT_EQ(second.start(), kKeyboardReady);
    setKey(kXSpace, true);

    // Each device's first poll clears the shared table, so both report the key that is down.
    EXPECT_EQ(poll(first), EventList{key(57, 1.0f)});
    EXPECT_EQ(poll(second), EventList{key(57, 1.0f)});
    EXPECT_EQ(KeyboardDevice::previousTable()[57], 0x80);

    setKey(kXSpace, false);
    EXPECT_EQ(poll(first), EventList{key(57, 0.0f)});
    EXPECT_TRUE(poll(second).empty()) << "the first device already took the change";
    first.stop();
    second.stop();
}

TEST_F(KeyboardDeviceTest, NextSessionComparesWithTheLastPollOfThePrevious) {
    KeyboardDevice keyboard(0);
    ASSERT_EQ(keyboard.start(), kKeyboardReady);
    setKey(kXSpace, true);
    EXPECT_EQ(poll(keyboard), EventList{key(57, 1.0f)});
    keyboard.stop();

    ASSERT_EQ(keyboard.start(), kKeyboardReady);
    EXPECT_TRUE(poll(keyboard).empty()) << "the key still held was reported last session";
    keyboard.stop();
    setKey(kXSpace, false);

    ASSERT_EQ(keyboard.start(), kKeyboardReady);
    EXPECT_EQ(poll(keyboard), EventList{key(57, 0.0f)});
    keyboard.stop();
}

TEST_F(KeyboardDeviceTest, WithoutAnXServerStartFailsAndPollsReportNothing) {
    setKey(kXSpace, true);
    KeyboardDevice keyboard(0);
    ASSERT_EQ(keyboard.start(), kKeyboardReady);
    EXPECT_EQ(poll(keyboard), EventList{key(57, 1.0f)});
    keyboard.stop();

    // The server goes away; its number may soon serve a parallel test, so the display named from
    // now on is one no server can take.
    XCloseDisplay(typist);
    typist = nullptr;
    xvfb.stop();
    test_services::UnusedDisplay gone;
    ASSERT_TRUE(gone.held()) << gone.error();
    setenv("DISPLAY", gone.display().c_str(), 1);
    EXPECT_EQ(keyboard.start(), kDeviceFailure);
    EXPECT_TRUE(poll(keyboard).empty());
    EXPECT_EQ(KeyboardDevice::previousTable()[57], 0x80) << "a failed read keeps the table";
    EXPECT_EQ(keyboard.stop(), kDeviceOk);

    EXPECT_EQ(keyboardLog(),
              "keyboard log started\n\n"
              "keyboard initialized!\n"
              "keyboard polling in action...\n"
              "keyboard released!\n"
              "ERROR: directinput device not initialized\n"
              "keyboard released!\n");
}

// The X server ending mid-session used to end the whole program through Xlib's default handler.
// Now the keyboard stops, says so once, and the process (with its other devices) goes on; the
// next start tries the display again.
TEST_F(KeyboardDeviceTest, XServerEndingStopsTheKeyboardOnceAndTheProgramGoesOn) {
    setKey(kXSpace, true);
    KeyboardDevice keyboard(0);
    ASSERT_EQ(keyboard.start(), kKeyboardReady);
    EXPECT_EQ(poll(keyboard), EventList{key(57, 1.0f)});

    XCloseDisplay(typist);
    typist = nullptr;
    xvfb.stop();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(poll(keyboard).empty()) << i;
    StreamWriter::shared().flush();  // standard error is written on the stream writer's thread
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(keyboard.stop(), kDeviceOk);

    const std::string lost = "ERROR: keyboard lost, the X server has gone away\n";
    const std::string log = keyboardLog();
    ASSERT_NE(log.find(lost), std::string::npos) << log;
    EXPECT_EQ(log.find(lost), log.rfind(lost)) << "said more than once:\n" << log;
    EXPECT_NE(said.find("Keyboard: the X server has gone away"), std::string::npos) << said;
    EXPECT_EQ(said.find("Keyboard:"), said.rfind("Keyboard:")) << said;
    EXPECT_EQ(KeyboardDevice::previousTable()[57], 0x80) << "a lost read keeps the table";
}

TEST_F(KeyboardDeviceTest, WithoutDisplaySettingStartFails) {
    unsetenv("DISPLAY");
    KeyboardDevice keyboard(0);
    EXPECT_EQ(keyboard.start(), kDeviceFailure);
    EXPECT_TRUE(poll(keyboard).empty());
    keyboard.stop();
    EXPECT_NE(keyboardLog().find("ERROR: directinput device not initialized\n"), std::string::npos);
}

TEST_F(KeyboardDeviceTest, WorksWithoutALog) {
    setenv("XDG_STATE_HOME", "/proc/gantrix-no-log-here", 1);  // a folder nobody can create
    KeyboardDevice keyboard(0);
    ASSERT_EQ(keyboard.start(), kKeyboardReady);
    setKey(kXSpace, true);
    EXPECT_EQ(poll(keyboard), EventList{key(57, 1.0f)});
    keyboard.stop();
}

}  // namespace
}  // namespace gantrix
