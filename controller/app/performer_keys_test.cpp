// The performer's keys through the real window: the program's main window with the toolkit's own
// boxes on a private X server, a session started with a mouse click, then space presses through
// XTest. The keyboard device reads the server's key table whatever window has the focus, so the
// presses must reach the show while no button, box or list of the window reacts to them.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "controller/app/main_window.h"
#include "controller/app/modal_interaction.h"
#include "controller/app/session_controls.h"
#include "controller/app/settings_commands.h"
#include "controller/engine/testing/udp_receiver.h"
#include "tools/testing/jack_server.h"
#include "tools/testing/temp_folder.h"
#include "tools/testing/xvfb_server.h"

// Xlib's macros clash with GoogleTest's and Qt's names, so it comes last.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace gantrix {
namespace {

using namespace std::chrono_literals;

constexpr unsigned int kSpaceKeyCode = 65;  // X key codes of the space bar, left Alt and F
constexpr unsigned int kAltKeyCode = 64;
constexpr unsigned int kFKeyCode = 41;
constexpr int kPresses = 10;

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Runs `work` on the window thread and waits for it, also while a box runs its own event loop.
template <typename Result>
Result onWindowThread(const std::function<Result()>& work) {
    Result result{};
    QMetaObject::invokeMethod(
        qApp, [&] { result = work(); }, Qt::BlockingQueuedConnection);
    return result;
}

// The centre of a widget in screen coordinates, or none when there is no widget.
std::optional<QPoint> screenCentre(const QWidget* widget) {
    if (widget == nullptr)
        return std::nullopt;
    return widget->mapToGlobal(widget->rect().center());
}

// The user's hands: the mouse and the keyboard of the X server, through XTest.
class Hands {
public:
    explicit Hands(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}
    ~Hands() {
        if (display_ != nullptr)
            XCloseDisplay(display_);
    }
    bool ready() const { return display_ != nullptr; }

    void click(QPoint at) {
        XTestFakeMotionEvent(display_, -1, at.x(), at.y(), CurrentTime);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XFlush(display_);
    }
    void key(unsigned int code, bool down) {
        XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
        XFlush(display_);
    }

private:
    Display* display_;
};

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// What the performer's hands saw, filled on the hands' thread and read after it has ended.
struct ShowRecord {
    bool sessionStarted = false;
    bool boxShown = false;
    std::vector<std::string> packets;  // in arrival order; a lost one is recorded as "(none)"
    bool boxOpenAfterPresses = false;
    bool boxClosedByMouse = false;
    bool runningAfterBox = false;
    std::string buttonTextAfterBox;
    std::string popupByShortcut;  // the title of the menu Alt+F opened during the session
};

TEST(PerformerKeysTest, ASessionStartedWithTheMouseSurvivesTenSpacePressesThatAllReachTheServer) {
    test_services::JackLock jackTurn;  // the MIDI device opens a JACK client
    ASSERT_TRUE(jackTurn.held()) << jackTurn.error();
    test_services::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.running()) << "Xvfb is needed: " << xvfb.error();
    test_services::TempFolder folder("performer-keys");
    const std::string absentJack = "gantrix-absent-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", absentJack.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    setenv("XDG_STATE_HOME", (folder.path() + "/state").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
    // The server the test chooses is remembered in a configuration folder of the test's own,
    // never in the user's.
    setenv("XDG_CONFIG_HOME", (folder.path() + "/config").c_str(), 1);
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);

    testing::UdpReceiver receiver;
    const std::string show = folder.path() + "/";
    writeFile(show + "show.ssf",
              "<scene world=\"w\" maincamera=\"\" nickname=\"Stage\" server=\"127.0.0.1\" port=\"" +
                  std::to_string(receiver.port()) +
                  "\"><puppet id=\"0\" rgm=\"dog.rgm\" position=\"0,0,0\" scale=\"1,1,1\" "
                  "orientation=\"0,0,0\"/></scene>");
    writeFile(show + "dog.rgm",
              "<rgm name=\"Dog\" type=\"model\" model=\"d.ltb\" texture=\"\" icon=\"\"><joint "
              "id=\"0\" node=\"Head\" min=\"-9\" max=\"9\" vector=\"1,0,0\" action=\"rotate\" "
              "desc=\"Nod\"/><joint id=\"1\" node=\"Head\" min=\"-9\" max=\"9\" vector=\"0,1,0\" "
              "action=\"rotate\" desc=\"Turn\"/></rgm>");
    writeFile(show + "space.gxs",
              "<?xml version=\"1.0\"?>\n<gxs><scene file=\"show.ssf\"/><puppet id=\"0\"><map "
              "type=\"2\" num=\"0\" channel=\"57\" action=\"0\" object=\"0\" joint=\"1\"/>"
              "</puppet></gxs>\n");

    int argc = 1;
    char name[] = "performer_keys_test";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    ToolkitInteraction modals;  // the real boxes: a box the space bar closes is part of the fault
    MainWindow window(modals);
    window.settingsCommands().openSettingFile(show + "space.gxs");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    // The scene's own server (row 2) is chosen as the user would pick it from the box.
    window.serverBox().setCurrentIndex(2);
    emit window.serverBox().activated(2);
    ASSERT_TRUE(window.sessionControls().serverChosen());

    Hands hands(xvfb.display());
    ASSERT_TRUE(hands.ready());
    ShowRecord record;
    std::atomic<bool> handsDone{false};
    const auto boxCentre = [&] {
        return onWindowThread<std::optional<QPoint>>([] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || box->text() != QStringLiteral("Session Started."))
                return std::optional<QPoint>();
            return screenCentre(box->button(QMessageBox::Ok));
        });
    };
    std::thread performer([&] {
        const auto button = onWindowThread<std::optional<QPoint>>(
            [&] { return screenCentre(&window.sessionButton()); });
        hands.click(*button);
        record.sessionStarted = waitFor([&] {
            return onWindowThread<bool>([&] { return window.inputManager().isRunning(); });
        });
        record.boxShown = waitFor([&] { return boxCentre().has_value(); });
        if (record.sessionStarted) {
            for (int press = 0; press < kPresses; ++press) {
                for (const bool down : {true, false}) {
                    hands.key(kSpaceKeyCode, down);
                    record.packets.push_back(receiver.receive(2s).value_or("(none)"));
                    // Time for the window to act on the key, as it would on a fault.
                    std::this_thread::sleep_for(50ms);
                }
            }
        }
        const std::optional<QPoint> ok = boxCentre();
        record.boxOpenAfterPresses = ok.has_value();
        if (ok) {
            hands.click(*ok);
            record.boxClosedByMouse = waitFor([&] {
                return onWindowThread<bool>(
                    [] { return QApplication::activeModalWidget() == nullptr; });
            });
        }
        onWindowThread<bool>([&] {
            record.runningAfterBox = window.sessionControls().sessionRunning();
            record.buttonTextAfterBox = window.sessionButton().text().toStdString();
            return true;
        });
        // A menu shortcut still works while the session runs. Without a window manager nobody
        // gives the focus back to the window when the box goes, so the test does.
        onWindowThread<bool>([&] {
            window.activateWindow();
            return true;
        });
        waitFor([&] { return onWindowThread<bool>([&] { return window.isActiveWindow(); }); });
        hands.key(kAltKeyCode, true);
        hands.key(kFKeyCode, true);
        hands.key(kFKeyCode, false);
        hands.key(kAltKeyCode, false);
        waitFor([&] {
            record.popupByShortcut = onWindowThread<std::string>([] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (menu == nullptr)
                    return std::string();
                const std::string title = menu->title().toStdString();
                menu->close();
                return title;
            });
            return !record.popupByShortcut.empty();
        });
        handsDone = true;
    });
    QTimer watch;
    QEventLoop loop;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!handsDone)
            return;
        // A box the hands could not close would keep its own loop, and this one, running.
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        loop.quit();
    });
    watch.start(20);
    loop.exec();
    performer.join();

    ASSERT_TRUE(record.sessionStarted);
    EXPECT_TRUE(record.boxShown);
    std::vector<std::string> expected;
    for (int press = 0; press < kPresses; ++press) {
        expected.push_back("{00:00:01:1.0;}");
        expected.push_back("{00:00:01:0.0;}");
    }
    EXPECT_EQ(record.packets, expected);
    EXPECT_TRUE(record.boxOpenAfterPresses) << "a space press dismissed \"Session Started.\"";
    EXPECT_TRUE(record.boxClosedByMouse);
    EXPECT_TRUE(record.runningAfterBox);
    EXPECT_EQ(record.buttonTextAfterBox, "Stop Puppeteering");
    EXPECT_EQ(record.popupByShortcut, "&File");

    // The mouse still stops the session.
    const std::optional<QPoint> button = screenCentre(&window.sessionButton());
    hands.click(*button);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.sessionControls().sessionRunning(); }, 10000));
    EXPECT_EQ(window.statusLine().text(), QStringLiteral("Session stopped."));
}

}  // namespace
}  // namespace gantrix
