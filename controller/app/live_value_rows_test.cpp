// Live readings in the real window, offscreen, from a virtual SDL game controller through the real
// joystick device: in the "Test controllers" mode (no session: nothing traced, nothing sent) and
// in a running session, which ends the mode; learning and the mode keep each other's polling.
#include "controller/app/live_value_rows.h"
#include "controller/app/app_test_support.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "controller/app/learn_controller.h"
#include "controller/app/live_value_delegate.h"
#include "controller/app/session_controls.h"
#include "controller/app/settings_commands.h"
#include "controller/app/shaping_panel.h"
#include "controller/app/show_test_support.h"
#include "controller/app/test_controllers_mode.h"
#include "controller/diag/log_folder.h"
#include "controller/diag/trace.h"
#include "controller/input/input_subsystem.h"
#include "controller/input/joystick_device.h"

namespace gantrix {
namespace {

using namespace testing;

std::string readLog(const std::string& name) {
    flushLogs();  // the log writer writes on its own thread
    std::ifstream file(logFolder() + name);
    return {std::istreambuf_iterator<char>(file), {}};
}

// The logs of each test go to a folder of its own, set before the window opens any.
struct PrivateLogs {
    PrivateLogs() { setenv("XDG_STATE_HOME", state.path().c_str(), 1); }
    TempFolder state{"live"};
};

// The joysticks are real devices on SDL; the other kinds report what the test hands in (the
// keyboard is the last of `scripted`).
std::vector<ControllerKind> realJoysticks(std::vector<ScriptedDevice*>* scripted = nullptr) {
    return withDevices(defaultControllerKinds(), [scripted](const std::string& kind, int index) {
        if (kind == "joystick")
            return std::unique_ptr<InputDevice>(std::make_unique<JoystickDevice>(index));
        auto device = std::make_unique<ScriptedDevice>();
        if (scripted != nullptr)
            scripted->push_back(device.get());
        return std::unique_ptr<InputDevice>(std::move(device));
    });
}

class LiveValueRowsTest : public ::testing::Test, protected PrivateLogs {
protected:
    void SetUp() override {
        ASSERT_TRUE(sdl.ready()) << sdl.error();
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 7, 10, 1);
        ASSERT_GE(index, 0) << SDL_GetError();
        pad = SDL_JoystickOpen(index);
        ASSERT_NE(pad, nullptr) << SDL_GetError();
        writeShow(show);
        window.show();
        window.settingsCommands().newSettingFromScene(show.file("show.ssf"));
        xRow = window.controllers().rowOf(InputKey(kJoystickDevice, 0, 0));
        ASSERT_GT(xRow, 0);
    }
    void TearDown() override {
        window.inputManager().stop();
        if (pad != nullptr)
            SDL_JoystickClose(pad);
        SDL_JoystickDetachVirtual(0);
    }

    QString shown(int row) {
        return LiveValueDelegate::shownText(window.controllerList().model()->index(row, 0));
    }
    QString linkShown() { return window.liveValueRows().linkValue().text(); }
    // Pixels of the meter's colour in the left and the right half of a row, as drawn.
    std::pair<int, int> meterPixels(int row) {
        QListWidget& list = window.controllerList();
        list.scrollToItem(list.item(row));
        const QRect place = list.visualItemRect(list.item(row));
        const QImage image = list.viewport()->grab(place).toImage();
        std::pair<int, int> halves{0, 0};
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.green() > c.red() + 20 && c.green() > c.blue() + 10)
                    ++(x < image.width() / 2 ? halves.first : halves.second);
            }
        }
        return halves;
    }
    void startSession() {
        window.sessionControls().chooseServer(1);
        window.serverBox().setCurrentIndex(1);
        window.sessionButton().click();
        ASSERT_TRUE(window.inputManager().isRunning());
    }
    QAction& testAction() { return *window.testControllersAction(); }

    InputSubsystem sdl;
    SDL_Joystick* pad = nullptr;
    TempFolder show;
    ScriptedInteraction modals;
    std::vector<ScriptedDevice*> scripted;
    MainWindow window{modals, realJoysticks(&scripted)};
    int xRow = -1;
};

TEST_F(LiveValueRowsTest, TheMovedAxisShowsInTestModeAndInTheSessionThatEndsIt) {
    window.partTree().setCurrentItem(leafOf(window, "Nod"));
    clickRow(window, xRow);
    window.shapingPanel().invertBox().setChecked(true);
    QTest::qWait(2 * LiveValueRows::kRefreshMs);
    EXPECT_EQ(shown(xRow), "") << "nothing is polled: no reading";
    EXPECT_EQ(linkShown(), "");

    testAction().trigger();
    ASSERT_TRUE(namedAction(window, "testControllers")->isChecked());
    EXPECT_TRUE(testAction().isChecked());
    EXPECT_TRUE(window.inputManager().isListening());
    EXPECT_FALSE(window.inputManager().isRunning());
    EXPECT_EQ(window.statusLine().text(), TestControllersMode::kOnText);
    EXPECT_TRUE(waitUntil([&] {
        return named<QLabel>(window, "sessionStatus")
            .text()
            .startsWith("Testing controllers | 0 packets sent");
    })) << named<QLabel>(window, "sessionStatus").text().toStdString();
    // Where the axis rests shows before it moves.
    EXPECT_TRUE(waitUntil([&] { return shown(xRow) == "0"; })) << shown(xRow).toStdString();

    SDL_JoystickSetVirtualAxis(pad, 0, 32767);
    ASSERT_TRUE(waitUntil([&] { return shown(xRow) == "100"; })) << shown(xRow).toStdString();
    EXPECT_TRUE(waitUntil([&] { return linkShown() == LiveValueRows::linkText(100, -100); }))
        << linkShown().toStdString();
    const int absentStick = window.controllers().rowOf(InputKey(kJoystickDevice, 1, 0));
    EXPECT_EQ(shown(absentStick), "") << "a joystick that is not there reads nothing";
    const auto [left, right] = meterPixels(xRow);
    EXPECT_EQ(left, 0);
    EXPECT_GT(right, 50) << "the meter fills the right half";

    // Testing traces nothing and sends nothing.
    EXPECT_EQ(readLog("debug.txt").find("- Input:"), std::string::npos) << readLog("debug.txt");
    EXPECT_EQ(readLog("packetlog.txt").find('{'), std::string::npos) << readLog("packetlog.txt");

    startSession();
    EXPECT_TRUE(waitUntil([&] { return !testAction().isChecked(); })) << "the session ends it";
    EXPECT_TRUE(waitUntil([&] {
        return named<QLabel>(window, "sessionStatus").text().startsWith("Running");
    })) << named<QLabel>(window, "sessionStatus").text().toStdString();
    EXPECT_FALSE(namedAction(window, "testControllers")->isChecked());
    SDL_JoystickSetVirtualAxis(pad, 0, -32768);
    ASSERT_TRUE(waitUntil([&] { return shown(xRow) == "-100"; })) << shown(xRow).toStdString();
    EXPECT_TRUE(waitUntil([&] { return linkShown() == LiveValueRows::linkText(-100, 100); }))
        << linkShown().toStdString();
    const auto [sessionLeft, sessionRight] = meterPixels(xRow);
    EXPECT_GT(sessionLeft, 50) << "the meter fills the left half";
    EXPECT_EQ(sessionRight, 0);
    EXPECT_TRUE(waitUntil([&] {
        return readLog("packetlog.txt").find(":100.0;") != std::string::npos;
    })) << "the session sends the inverted reading: "
        << readLog("packetlog.txt");

    window.sessionButton().click();
    EXPECT_FALSE(window.inputManager().isRunning());
    EXPECT_FALSE(window.inputManager().isListening()) << "the ended test mode does not come back";
    EXPECT_TRUE(waitUntil([&] { return shown(xRow).isEmpty() && linkShown().isEmpty(); }));
}

// Learning and the test mode each ask for the polling: whichever ends first leaves it to the other.
TEST_F(LiveValueRowsTest, LearningAndTestingKeepEachOthersPolling) {
    window.partTree().setCurrentItem(leafOf(window, "Nod"));
    testAction().trigger();
    named<QPushButton>(window, "learnButton").click();
    ASSERT_TRUE(named<QPushButton>(window, "learnButton").isChecked());
    testAction().trigger();  // off while learning
    EXPECT_FALSE(namedAction(window, "testControllers")->isChecked());
    EXPECT_TRUE(window.inputManager().isListening()) << "learning still listens";
    QTest::qWait(60);  // the learner takes the resting values
    SDL_JoystickSetVirtualAxis(pad, 0, 32767);
    ASSERT_TRUE(waitUntil([&] { return !named<QPushButton>(window, "learnButton").isChecked(); }));
    EXPECT_EQ(window.links().rowOf(leafOf(window, "Nod")), xRow);
    EXPECT_FALSE(window.inputManager().isListening());

    named<QPushButton>(window, "learnButton").click();
    testAction().trigger();
    named<QPushButton>(window, "learnButton").click();  // learning cancelled while testing
    EXPECT_FALSE(named<QPushButton>(window, "learnButton").isChecked());
    EXPECT_TRUE(window.inputManager().isListening()) << "testing still listens";
    SDL_JoystickSetVirtualAxis(pad, 0, 0);
    EXPECT_TRUE(waitUntil([&] { return shown(xRow) == "0"; })) << shown(xRow).toStdString();
    testAction().trigger();
    EXPECT_FALSE(window.inputManager().isListening());
}

// Testing, the list may be off (no part selected) and cannot be scrolled: a control that moves
// brings its row into view. In a session the list stays where the user left it.
TEST_F(LiveValueRowsTest, AMovedControlComesIntoViewWhileTesting) {
    QListWidget& list = window.controllerList();
    const int space = window.controllers().rowOf(InputKey(kKeyboardDevice, 0, 57));
    auto inView = [&](int row) {
        return list.visualItemRect(list.item(row)).intersects(list.viewport()->rect());
    };
    auto press = [&](float value) { scripted.back()->push({kKeyboardDevice, 0, 57, value}); };
    ASSERT_FALSE(list.isEnabled()) << "no part selected";
    list.scrollToBottom();
    const int bottom = list.verticalScrollBar()->value();

    testAction().trigger();
    ASSERT_TRUE(waitUntil([&] { return shown(xRow) == "0"; }));
    QTest::qWait(2 * LiveValueRows::kRefreshMs);
    EXPECT_EQ(list.verticalScrollBar()->value(), bottom)
        << "the resting values a test starts with are no move";
    list.scrollToTop();
    ASSERT_FALSE(inView(space));
    press(1.0f);
    ASSERT_TRUE(waitUntil([&] { return shown(space) == "1"; }));
    EXPECT_TRUE(waitUntil([&] { return inView(space); }));

    list.scrollToBottom();  // below the rows the pad's other controls got, seen at rest
    ASSERT_FALSE(inView(xRow));
    const int end = list.verticalScrollBar()->value();
    EXPECT_GT(end, bottom) << "the pad's controls beyond the fixed rows got rows";
    SDL_JoystickSetVirtualAxis(pad, 0, 1000);  // 3 of 200: jitter, not a move
    ASSERT_TRUE(waitUntil([&] { return shown(xRow) == "3"; })) << shown(xRow).toStdString();
    QTest::qWait(2 * LiveValueRows::kRefreshMs);
    EXPECT_EQ(list.verticalScrollBar()->value(), end);
    SDL_JoystickSetVirtualAxis(pad, 0, 8000);
    EXPECT_TRUE(waitUntil([&] { return inView(xRow); }));

    startSession();
    list.scrollToTop();
    press(0.0f);
    ASSERT_TRUE(waitUntil([&] { return shown(space) == "0"; }));
    QTest::qWait(2 * LiveValueRows::kRefreshMs);
    EXPECT_EQ(list.verticalScrollBar()->value(), 0);
    window.sessionButton().click();
}

// A key pressed to test it works no control of the window, as in a session.
TEST_F(LiveValueRowsTest, KeysWorkNoControlWhileTesting) {
    window.serverBox().setCurrentIndex(1);
    window.serverBox().setFocus();
    testAction().trigger();
    QTest::keyClick(&window.serverBox(), Qt::Key_Down);
    EXPECT_EQ(window.serverBox().currentIndex(), 1);
    testAction().trigger();
    QTest::keyClick(&window.serverBox(), Qt::Key_Down);
    EXPECT_EQ(window.serverBox().currentIndex(), 2) << "testing over: the keys work the window";
}

// A new setting stops all polling and replaces the devices; the mode goes on with the new ones.
// Without a setting there are no rows to test.
TEST_F(LiveValueRowsTest, TestingGoesOnWithTheDevicesOfANewSetting) {
    testAction().trigger();
    ASSERT_TRUE(waitUntil([&] { return !shown(xRow).isEmpty(); }));
    window.settingsCommands().newSettingFromScene(show.file("show.ssf"));
    EXPECT_TRUE(namedAction(window, "testControllers")->isChecked());
    SDL_JoystickSetVirtualAxis(pad, 0, 32767);
    EXPECT_TRUE(waitUntil([&] { return shown(xRow) == "100"; })) << shown(xRow).toStdString();
    EXPECT_TRUE(window.inputManager().isListening());

    MainWindow empty(modals, realJoysticks());
    empty.testControllersAction()->trigger();
    EXPECT_FALSE(namedAction(empty, "testControllers")->isChecked());
    EXPECT_FALSE(empty.testControllersAction()->isChecked());
    EXPECT_FALSE(empty.inputManager().isListening());
    EXPECT_EQ(empty.statusLine().text(), TestControllersMode::kNoRowsText);
}

}  // namespace
}  // namespace gantrix
