// The real program's window on a private X server with a window manager (openbox), worked with
// real clicks and keys (xdotool), as a puppeteer works it: a server entered with "Other..." is the
// only one that gets the presses (nothing goes to localhost:6000), the Destinations window opens
// over the main window, the "Other..." dialog takes typing during a session, and shaping a link
// marks the title and is undone with Ctrl+Z.
//
// Where to click is measured on the same window built in this process (offscreen, same fonts and
// style); the places are taken relative to the real windows that xdotool finds.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "controller/app/main_window.h"
#include "controller/app/model_mappings.h"
#include "controller/app/new_server_dialog.h"
#include "controller/app/picture_control.h"
#include "controller/app/server_list.h"
#include "controller/app/settings_commands.h"
#include "controller/app/shaping_panel.h"
#include "controller/app/show_test_support.h"
#include "controller/engine/testing/udp_receiver.h"
#include "tools/testing/child_process.h"
#include "tools/testing/jack_server.h"
#include "tools/testing/xvfb_server.h"

namespace gantrix {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using test_services::ChildProcess;

// Runs a shell command on the private display and returns its output without the last line end.
std::string run(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[512];
        while (const size_t got = ::fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, got);
        ::pclose(pipe);
    }
    while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
    return output;
}

// The first window whose whole name is `name` (a regular expression), waiting for it to appear.
std::string findWindow(const std::string& name, std::chrono::seconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string found = run("xdotool search --onlyvisible --name '^" + name + "$'");
        if (!found.empty())
            return found.substr(0, found.find('\n'));
        std::this_thread::sleep_for(100ms);
    }
    return {};
}

// The place of a window's client area on the screen (xwininfo's absolute corner is the client's,
// below the window manager's title bar).
QRect windowPlace(const std::string& window) {
    const std::string info = run("xwininfo -id " + window);
    const auto value = [&](const char* label) {
        const size_t at = info.find(label);
        return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + std::strlen(label));
    };
    return QRect(value("Absolute upper-left X:"), value("Absolute upper-left Y:"), value("Width:"),
                 value("Height:"));
}

std::string windowName(const std::string& window) {
    return run("xdotool getwindowname " + window);
}

// Waits until the window's name is `name`; the name it had last.
std::string waitForName(const std::string& window, const std::string& name) {
    std::string now;
    for (int tries = 0; tries < 100 && (now = windowName(window)) != name; ++tries)
        std::this_thread::sleep_for(50ms);
    return now;
}

void click(QPoint at) {
    run("xdotool mousemove --sync " + std::to_string(at.x()) + " " + std::to_string(at.y()) +
        " click 1");
    std::this_thread::sleep_for(150ms);
}

void type(const std::string& text) {
    run("xdotool type --delay 40 '" + text + "'");
}

void key(const std::string& keys) {
    run("xdotool key " + keys);
    std::this_thread::sleep_for(150ms);
}

// The centre of a control in its window's client area.
QPoint centreIn(const QWidget& control) {
    return control.mapTo(control.window(), control.rect().center());
}

// The OK button of an information box, from its bottom-right corner: the box's width and height
// follow its text, its buttons keep to the corner by the layout's margins.
QPoint okFromCorner(const QString& text) {
    QMessageBox box(QMessageBox::Information, QString::fromLatin1(kBoxTitle), text,
                    QMessageBox::Ok);
    const QMargins margins = box.layout()->contentsMargins();
    const QSize ok = box.button(QMessageBox::Ok)->sizeHint();
    return QPoint(margins.right() + ok.width() / 2, margins.bottom() + ok.height() / 2);
}

class WindowThroughXTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(jackTurn.held()) << jackTurn.error();  // the MIDI device opens a JACK client
        ASSERT_TRUE(xvfb.running()) << "Xvfb is needed: " << xvfb.error();
        setenv("DISPLAY", xvfb.display().c_str(), 1);
        const std::string absent = "gantrix-absent-" + std::to_string(getpid());
        setenv("JACK_DEFAULT_SERVER", absent.c_str(), 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        setenv("XDG_CONFIG_HOME", show.file("config").c_str(), 1);
        setenv("XDG_STATE_HOME", show.file("state").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);  // the program's; this process stays offscreen
        ASSERT_TRUE(windowManager.spawn({"openbox", "--sm-disable"})) << windowManager.error();
        for (int tries = 0;
             tries < 100 &&
             run("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") == std::string::npos;
             ++tries)
            std::this_thread::sleep_for(50ms);

        writeShow(show);
        // The space bar drives Dog's Turn.
        show.write("space.gxs",
                   "<?xml version=\"1.0\"?>\n<gxs><scene file=\"show.ssf\"/><puppet id=\"0\">"
                   "<map type=\"2\" num=\"0\" channel=\"57\" action=\"0\" object=\"0\" "
                   "joint=\"1\"/></puppet></gxs>\n");
        ASSERT_TRUE(program.spawn({GANTRIX_PROGRAM, show.file("space.gxs")})) << program.error();
        mainWindow = findWindow("space\\.gxs - Gantrix");
        ASSERT_FALSE(mainWindow.empty()) << program.outputTail();
        run("xdotool windowactivate --sync " + mainWindow);

        // The same window here, to measure where its controls are.
        reference.settingsCommands().openSettingFile(show.file("space.gxs"));
        reference.show();
        QCoreApplication::processEvents();
        ASSERT_EQ(windowPlace(mainWindow).size(), reference.size())
            << "the window here and the program's differ: the places measured would be wrong";
    }

    // A control of the main window on the screen.
    QPoint onScreen(const QWidget& control) {
        return windowPlace(mainWindow).topLeft() + centreIn(control);
    }

    // Dismisses the information box now shown with a click on its OK button.
    void clickOk(const QString& text) {
        const std::string box = findWindow(kBoxTitle);
        ASSERT_FALSE(box.empty()) << "no box \"" << text.toStdString() << "\"";
        const QRect place = windowPlace(box);
        const QPoint ok = place.bottomRight() + QPoint(1, 1) - okFromCorner(text);
        click(ok);
        for (int tries = 0; tries < 50 && !findWindow(kBoxTitle, 0s).empty(); ++tries)
            std::this_thread::sleep_for(50ms);
    }

    // The row "Other..." of the server box's open list, from the box's top-left corner: where the
    // list opens depends on the rows and the one chosen, which the box here copies first.
    QPoint otherRowFromBox() {
        QComboBox& box = reference.serverBox();
        box.showPopup();
        QCoreApplication::processEvents();
        QAbstractItemView* list = box.view();
        const QRect row = list->visualRect(list->model()->index(0, 0));
        const QPoint offset =
            list->viewport()->mapToGlobal(row.center()) - box.mapToGlobal(QPoint(0, 0));
        box.hidePopup();
        return offset;
    }

    // Chooses "Other..." in the server box and enters a server in its dialog, all with clicks
    // (on the box, the row, the dialog's fields and "Save Server") and typing.
    void enterServer(const std::string& nickname, uint16_t port) {
        const QPoint boxCorner = windowPlace(mainWindow).topLeft() +
                                 reference.serverBox().mapTo(&reference, QPoint(0, 0));
        const QPoint otherRow = boxCorner + otherRowFromBox();
        click(onScreen(reference.serverBox()));
        click(otherRow);
        const std::string dialog = findWindow("Puppeteering Session\\.\\.\\.");
        ASSERT_FALSE(dialog.empty());
        ServerList servers;
        NewServerDialog measured(nullptr, servers, modals);
        const QPoint origin = windowPlace(dialog).topLeft();
        const auto field = [&](const char* name) {
            return origin + centreIn(*measured.findChild<QWidget*>(QString::fromLatin1(name)));
        };
        click(field("nicknameEdit"));
        type(nickname);
        click(field("addressEdit"));
        type("127.0.0.1");
        click(field("portEdit"));
        type(std::to_string(port));
        click(field("saveServerButton"));
    }

    test_services::JackLock jackTurn;
    test_services::XvfbServer xvfb;
    TempFolder show;
    ChildProcess windowManager{"openbox"};
    ChildProcess program{"gantrix-window"};
    std::string mainWindow;
    ScriptedInteraction modals;
    MainWindow reference{modals, idleDevices()};
};

TEST_F(WindowThroughXTest, OnlyTheServerEnteredGetsThePressesAndOtherTakesTypingInASession) {
    UdpReceiver chosen;
    std::optional<UdpReceiver> thisComputer;
    for (int tries = 0; tries < 50 && !thisComputer; ++tries) {
        try {
            thisComputer.emplace("127.0.0.1", 6000);
        } catch (const std::exception&) {
            std::this_thread::sleep_for(100ms);  // another test's receiver: wait for its end
        }
    }
    ASSERT_TRUE(thisComputer) << "port 6000 stayed taken";

    enterServer("Desk", chosen.port());
    clickOk(QStringLiteral("Desk added successfully."));
    reference.serverBox().addItem(QStringLiteral("Desk"));  // as the program's box now is
    reference.serverBox().setCurrentIndex(3);

    // Session > Destinations opens over the main window and lists the one server.
    run("xdotool windowactivate --sync " + mainWindow);
    key("alt+s");
    key("d");
    const std::string destinations = findWindow("Destinations");
    ASSERT_FALSE(destinations.empty());
    EXPECT_TRUE(windowPlace(mainWindow).contains(windowPlace(destinations).center()));
    const std::string stacking = run("xprop -root _NET_CLIENT_LIST_STACKING");
    const auto position = [&](const std::string& window) {
        return stacking.find(QString::number(std::stoul(window), 16).prepend("0x").toStdString());
    };
    EXPECT_GT(position(destinations), position(mainWindow)) << stacking;
    run("xdotool windowactivate --sync " + mainWindow);

    click(onScreen(reference.sessionButton()));
    // The box comes once the session runs; the keyboard reads the keys from then on.
    ASSERT_FALSE(findWindow(kBoxTitle).empty()) << program.outputTail();
    std::this_thread::sleep_for(500ms);
    // The keyboard is read every 10 ms: each press is held until its packet is there.
    for (int press = 0; press < 3; ++press) {
        run("xdotool keydown space");
        EXPECT_EQ(chosen.receive(3s).value_or("(none)"), "{00:00:01:1.0;}");
        run("xdotool keyup space");
        EXPECT_EQ(chosen.receive(3s).value_or("(none)"), "{00:00:01:0.0;}");
    }
    EXPECT_EQ(thisComputer->receive(500ms).value_or("(none)"), "(none)")
        << "a destination the user never chose got the presses";

    // During the session: "Other..." again, and its fields take what is typed.
    clickOk(QStringLiteral("Session Started."));
    run("xdotool windowactivate --sync " + mainWindow);
    UdpReceiver second;
    enterServer("Stage2", second.port());
    clickOk(QStringLiteral("Stage2 added successfully."));
    // What was typed made the server: in the next session too, it gets the presses.
    run("xdotool windowactivate --sync " + mainWindow);
    click(onScreen(reference.sessionButton()));
    click(onScreen(reference.sessionButton()));
    ASSERT_FALSE(findWindow(kBoxTitle).empty()) << program.outputTail();
    std::this_thread::sleep_for(500ms);
    run("xdotool keydown space");
    EXPECT_EQ(second.receive(3s).value_or("(none)"), "{00:00:01:1.0;}")
        << "the dialog's fields took no typing";
    run("xdotool keyup space");
}

TEST_F(WindowThroughXTest, ShapingMarksTheTitleAndCtrlZTakesItBack) {
    // Dog's tree opens with a click on its icon, Head with a double click; then Turn is chosen.
    QTreeWidget& tree = reference.partTree();
    const auto rowOnScreen = [&](QTreeWidgetItem* item) {
        return windowPlace(mainWindow).topLeft() +
               tree.viewport()->mapTo(&reference, tree.visualItemRect(item).center());
    };
    click(onScreen(named<PictureControl>(reference, QStringLiteral("modelIcon%1").arg(0))));
    reference.modelMappings().expandPuppet(0);
    QCoreApplication::processEvents();
    QTreeWidgetItem* turn = leafOf(reference, "Turn");
    ASSERT_NE(turn, nullptr);
    ASSERT_FALSE(tree.visualItemRect(turn->parent()).isEmpty()) << "Head is not shown";
    const QPoint head = rowOnScreen(turn->parent());
    run("xdotool mousemove --sync " + std::to_string(head.x()) + " " + std::to_string(head.y()) +
        " click --repeat 2 --delay 80 1");
    turn->parent()->setExpanded(true);
    QCoreApplication::processEvents();
    ASSERT_FALSE(tree.visualItemRect(turn).isEmpty()) << "Turn is not shown once Head is open";
    click(rowOnScreen(turn));
    tree.setCurrentItem(turn);
    QCoreApplication::processEvents();
    click(onScreen(reference.shapingPanel().invertBox()));
    EXPECT_EQ(waitForName(mainWindow, "space.gxs* - Gantrix"), "space.gxs* - Gantrix");
    key("ctrl+z");
    EXPECT_EQ(waitForName(mainWindow, "space.gxs - Gantrix"), "space.gxs - Gantrix");
    key("ctrl+shift+z");
    EXPECT_EQ(waitForName(mainWindow, "space.gxs* - Gantrix"), "space.gxs* - Gantrix");
}

}  // namespace
}  // namespace gantrix
