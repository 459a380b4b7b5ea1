/*
 * Builds a real MainWindow in each test and compares its widgets, menus, dialogs and session
 * behaviour with exact expected values. A ScriptedInteraction stands in for the user at modal
 * dialogs: it plays back queued file answers and dialog scripts and collects the message boxes. An
 * answer therefore has to be queued before the action that asks for it is triggered. Layout checks
 * convert dialog units to pixels through the font in use, so they hold for whatever font the
 * machine supplies. The session test also pushes device events and watches a recording sink for
 * the commands that come out.
 */
#include "controller/app/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

#include "controller/app/app_test_support.h"
#include "controller/app/dialog_units.h"
#include "controller/app/picture_control.h"
#include "controller/app/show_test_support.h"
#include "controller/engine/input_manager.h"
#include "controller/kinds/osc/osc_endpoint.h"

namespace gantrix {
namespace {

using testing::named;
using testing::namedAction;
using testing::ScriptedInteraction;

// The window is examined straight after construction, with no setting opened and show() not yet
// called. What is pinned here is the state every later step starts from: empty lists, and neither
// a controller nor a session to choose.
TEST(MainWindow, OpensEmptyWithTheListAndStartDisabled) {
    ScriptedInteraction modals;
    MainWindow window(modals);
    EXPECT_EQ(window.windowTitle(), "Gantrix");
    EXPECT_FALSE(window.controllerList().isEnabled());
    EXPECT_FALSE(window.sessionButton().isEnabled());
    EXPECT_EQ(window.sessionButton().text(), "Start Puppeteering");
    EXPECT_EQ(window.partTree().topLevelItemCount(), 0);
    EXPECT_EQ(window.controllerList().count(), 0);
    EXPECT_EQ(window.serverBox().count(), 0);
    EXPECT_TRUE(window.statusLine().isReadOnly());
    // A child of a window that is not shown is invisible either way, so isVisible() could not tell
    // these icons apart. isHidden() is true only for a widget that would stay away even once the
    // window is shown.
    for (int slot = 0; slot < ModelMappings::kSlots; ++slot) {
        EXPECT_TRUE(
            named<PictureControl>(window, QStringLiteral("modelIcon%1").arg(slot)).isHidden());
    }
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_TRUE(modals.boxes.empty());
}

// Positions are given in dialog units, whose pixel size follows the font. Changing the layout
// means changing these numbers together with the window's own.
TEST(MainWindow, LaysOutTheAreasInDialogUnitsOfItsFont) {
    ScriptedInteraction modals;
    MainWindow window(modals);
    QWidget* area = window.centralWidget();
    // The units must come from the central area's own font; measured with another font, every
    // rectangle below would be off by the ratio of the two.
    const DialogUnits units(area->font());
    EXPECT_EQ(area->size(), units.size(375, 262));
    EXPECT_EQ(window.partTree().geometry(), units.rect(7, 51, 204, 129));
    EXPECT_EQ(window.controllerList().geometry(), units.rect(213, 49, 81, 116));
    EXPECT_EQ(named<QPushButton>(window, "learnButton").geometry(), units.rect(213, 167, 81, 13));
    EXPECT_EQ(window.statusLine().geometry(), units.rect(7, 182, 287, 12));
    EXPECT_EQ(window.sessionButton().geometry(), units.rect(213, 204, 80, 13));
    EXPECT_EQ(window.joystickPicture().geometry(), units.rect(305, 51, 63, 75));
    EXPECT_EQ(window.midiPicture().geometry(), units.rect(305, 138, 63, 75));
    EXPECT_EQ(named<PictureControl>(window, QStringLiteral("modelIcon%1").arg(0)).geometry(),
              units.rect(50, 7, 30, 30));
    EXPECT_EQ(named<PictureControl>(window, QStringLiteral("modelIcon%1").arg(9)).geometry(),
              units.rect(339, 7, 30, 30));
    // Only the corner is compared, so the combo box may take a size other than 62 by 12 units
    // without failing the test.
    EXPECT_EQ(window.serverBox().geometry().topLeft(), units.rect(145, 205, 62, 12).topLeft());

    QStringList groups;
    // The titles are gathered in the order findChildren returns the boxes, so the comparison below
    // pins that order as well as the wording.
    for (const QGroupBox* group : area->findChildren<QGroupBox*>()) groups << group->title();
    EXPECT_EQ(groups, (QStringList{"Models", "Model Mappings", "Control Devices", "Macros",
                                   "Session Controls", "Link Shaping"}));
    EXPECT_EQ(area->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(area->palette().color(QPalette::WindowText), QColor(Qt::black));

    QStringList menus;
    // Flattens the menu bar into one list: each menu's title, then its items, with "-" for a
    // separator. The order of menus and items is thereby checked too, and a top-level action
    // without a menu would be dereferenced as null here.
    for (const QAction* menu : window.menuBar()->actions()) {
        menus << menu->text();
        for (const QAction* item : menu->menu()->actions()) {
            menus << (item->isSeparator() ? "-" : item->text());
        }
    }
    EXPECT_EQ(menus, (QStringList{"&File",
                                  "&New Gantrix Setting",
                                  "&Open Gantrix Setting",
                                  "&Save Gantrix Setting",
                                  "Save &As...",
                                  "-",
                                  "E&xit",
                                  "&Edit",
                                  "&Undo Link",
                                  "&Redo Link",
                                  "&Session",
                                  "&Start Puppeteering",
                                  "&Destinations...",
                                  "&Test controllers",
                                  "&OSC input...",
                                  "&Preview",
                                  "-",
                                  "Ta&kes...",
                                  "&Record Take",
                                  "&Help",
                                  "&Extensive Help",
                                  "&About"}));
}

// Records where everything is at the smallest size, grows the window by 200 by 100 pixels, and
// checks each widget's edges by how far they moved.
TEST(MainWindow, GrowingGivesTheTreeAndTheListTheRoomAndKeepsTheEdgesInStep) {
    ScriptedInteraction modals;
    MainWindow window(modals);
    // Qt puts off resize events for a widget that is not visible, so without show() the children
    // would not follow the resize below.
    window.show();
    QWidget* area = window.centralWidget();
    const DialogUnits units(area->font());
    EXPECT_EQ(area->size(), units.size(375, 262));  // the first size is the layout as placed
    EXPECT_EQ(area->minimumSize(), units.size(375, 262));

    // These places are taken before the resize, as all later expectations are offsets from them.
    const QRect tree = window.partTree().geometry();
    const QRect list = window.controllerList().geometry();
    const QRect status = window.statusLine().geometry();
    const QRect button = window.sessionButton().geometry();
    const QRect joystick = window.joystickPicture().geometry();
    const QRect icon =
        named<PictureControl>(window, QStringLiteral("modelIcon%1").arg(0)).geometry();
    const QRect learn = named<QPushButton>(window, "learnButton").geometry();
    QWidget* shaping = area->findChild<QWidget*>(QStringLiteral("shapingArea"));
    // A fatal check, because the pointer is dereferenced on the next line.
    ASSERT_NE(shaping, nullptr);
    const QRect shapingPlace = shaping->geometry();
    window.resize(window.size() + QSize(200, 100));
    QCoreApplication::processEvents();
    // All of the growth has to reach the central area. If the menu bar or status bar took some of
    // it, the offsets below would mean nothing, so the test stops here.
    ASSERT_EQ(area->size(), units.size(375, 262) + QSize(200, 100));

    // adjusted() moves the left, top, right and bottom edges separately. The tree's right edge
    // moves by 100 while the list's left moves by 100 and its right by 200, so each gains 100 of
    // the 200 extra pixels in width and all 100 in height.
    EXPECT_EQ(window.partTree().geometry(), tree.adjusted(0, 0, 100, 100));
    EXPECT_EQ(window.controllerList().geometry(), list.adjusted(100, 0, 200, 100));
    EXPECT_EQ(window.statusLine().geometry(), status.adjusted(0, 100, 200, 100));
    // translated() keeps the size: the session button follows the bottom edge and the joystick
    // picture the right edge, and neither grows.
    EXPECT_EQ(window.sessionButton().geometry(), button.translated(0, 100));
    EXPECT_EQ(window.joystickPicture().geometry(), joystick.translated(200, 0));
    EXPECT_EQ(named<PictureControl>(window, QStringLiteral("modelIcon%1").arg(0)).geometry(), icon);
    // Learn stays under the list, the shaping group along the bottom edge.
    EXPECT_EQ(named<QPushButton>(window, "learnButton").geometry(),
              learn.adjusted(100, 100, 200, 100));
    EXPECT_EQ(shaping->geometry(), shapingPlace.adjusted(0, 100, 200, 100));

    // Shrinking again shows that the layout is worked out from the placed positions and that no
    // rounding or offset builds up from one resize to the next.
    window.resize(window.minimumSize());  // and back: everything where it was placed
    QCoreApplication::processEvents();
    EXPECT_EQ(window.partTree().geometry(), tree);
    EXPECT_EQ(window.controllerList().geometry(), list);
}

TEST(MainWindow, StartPicturesComeFromTheProgramFolderAndSetTheBaseFolder) {
    ScriptedInteraction modals;
    MainWindow window(modals);
    // The tests run in the build folder, which has no graphics folder below it.
    EXPECT_FALSE(window.joystickPicture().isHidden());
    EXPECT_FALSE(window.midiPicture().isHidden());
    EXPECT_EQ(window.joystickImage().size(), QSize(125, 150));
    EXPECT_EQ(window.midiImage().size(), QSize(125, 150));
    // The trailing slash is part of the value, since picture paths are made by appending a
    // relative path directly to the base folder.
    EXPECT_EQ(window.modelMappings().baseFolder(),
              QCoreApplication::applicationDirPath().toStdString() + "/");
}

// What a scripted dialog saw: its title, the texts of its labels top to bottom, its OK button.
struct DialogSeen {
    QString title;
    QStringList texts;
    QRect okPlace;
    QSize size;
    QColor background;
    // Taken from QRect::bottom(), which is the last pixel row inside the label and not the row
    // after it.
    int lowestTextBottom = 0;
    int clippedTexts = 0;  // texts whose lines do not all fit their box
    // Neither Rejected (0) nor Accepted (1), so a script that never got as far as the click can be
    // told from one that was answered.
    int result = -1;
};

// Makes a script that records a dialog's look and then answers it with a real click on OK. The
// script holds a reference to `seen`, so that object has to live until the dialog has run.
ScriptedInteraction::DialogScript pressOk(DialogSeen& seen) {
    return [&seen](QDialog& dialog) {
        seen.title = dialog.windowTitle();
        seen.size = dialog.size();
        seen.background = dialog.palette().color(QPalette::Window);
        QList<QLabel*> labels = dialog.findChildren<QLabel*>();
        // findChildren does not go by position, so the labels are sorted by their top edge. The
        // sort is stable, which keeps labels at the same height in the order they were found.
        std::stable_sort(labels.begin(), labels.end(), [](QLabel* a, QLabel* b) {
            return a->geometry().top() < b->geometry().top();
        });
        for (const QLabel* label : labels) {
            // Labels without text are left out, so that the indexes into `texts` count only what a
            // reader sees.
            if (label->text().isEmpty())
                continue;
            seen.texts << label->text();
            seen.lowestTextBottom = std::max(seen.lowestTextBottom, label->geometry().bottom());
            // For a wrapping label heightForWidth() gives the height its text needs at the present
            // width; more than the label's actual height means that lines are cut off.
            if (label->wordWrap() && label->heightForWidth(label->width()) > label->height())
                ++seen.clippedTexts;
        }
        auto* ok = dialog.findChild<QPushButton*>("okButton");
        // Without the button the dialog is still answered, so the test reports a failure instead
        // of hanging or crashing, and `result` keeps its -1.
        if (ok == nullptr) {
            ADD_FAILURE() << "no OK button";
            return int(QDialog::Rejected);
        }
        seen.okPlace = ok->geometry();
        dialog.show();
        QTest::mouseClick(ok, Qt::LeftButton);
        // Read back from the dialog after the click, so Accepted shows that the button is really
        // connected and not just present.
        seen.result = dialog.result();
        return dialog.result();
    };
}

TEST(MainWindow, HelpMenuOpensAboutAndExtensiveHelp) {
    ScriptedInteraction modals;
    MainWindow window(modals);
    DialogSeen about;
    DialogSeen help;
    // Scripts are used in the order they were queued: the first answers About, the second
    // Extensive Help.
    modals.dialogScripts.push_back(pressOk(about));
    modals.dialogScripts.push_back(pressOk(help));
    namedAction(window, "about")->trigger();
    namedAction(window, "extensiveHelp")->trigger();
    ASSERT_EQ(modals.dialogsRun, 2);

    // Dialogs are measured with dialogFont(), not with the font of the main window's central area.
    const DialogUnits units(dialogFont());
    EXPECT_EQ(about.title, "About Gantrix");
    EXPECT_EQ(about.texts, (QStringList{"Gantrix Version 2.0"}));
    EXPECT_EQ(about.okPlace, units.rect(178, 7, 50, 14));
    EXPECT_EQ(about.size, units.size(235, 55));
    EXPECT_EQ(about.background, QColor(Qt::white));
    EXPECT_EQ(about.result, QDialog::Accepted);

    EXPECT_EQ(help.title, "Extensive Help");
    // A fatal check, because the lines below index up to texts[7].
    ASSERT_EQ(help.texts.size(), 8);
    EXPECT_TRUE(help.texts[0].startsWith("      This is Gantrix!  It allows you to assign"));
    EXPECT_TRUE(
        help.texts[0].endsWith("just\ntry clicking around first, but if you get stuck, "
                               "refer back to this"));
    EXPECT_EQ(help.texts[1],
              "       Follow these 8 easy steps to start puppeteering:\n  1. Open a Gantrix "
              "Setting file using the File Menu.");
    EXPECT_EQ(help.texts[2], "  2. Click on a model's icon to expand its Controllable Parts tree.");
    EXPECT_EQ(help.texts[3], "3. Click on a controllable part in the Model Mappings area.");
    EXPECT_TRUE(
        help.texts[4].endsWith("Now that part of your model is linked to that controller!"));
    EXPECT_TRUE(help.texts[5].startsWith("6. After assigning any controllable parts you want"));
    EXPECT_EQ(help.texts[6],
              "7. Now click Start Puppeteering!\n8. Now just start up your server, or Thespar, "
              "and enjoy!\n\nThanks for using Gantrix!");
    // Below the steps, what the window offers beyond them.
    for (const char* topic : {"Learn (Ctrl+L)", "Test controllers (Ctrl+T", "Link Shaping",
                              "Destinations", "OSC", "Undo (Ctrl+Z)", "F5"})
        EXPECT_TRUE(help.texts[7].contains(QString::fromLatin1(topic))) << topic;
    // Every help text shows whole; a text that needs more lines in this font than its box pushes
    // the rest down, keeping the spacing below the texts.
    EXPECT_EQ(help.clippedTexts, 0);
    // Where OK sits if no text needs extra room. The shift is measured once from the button and
    // then required of the dialog's height too: if OK is 12 pixels lower, the dialog must be
    // exactly 12 pixels taller.
    const QRect okPlace = units.rect(80, 169, 50, 14);
    const int pushedDown = help.okPlace.top() - okPlace.top();
    EXPECT_GE(pushedDown, 0);
    EXPECT_EQ(help.okPlace, okPlace.translated(0, pushedDown));
    EXPECT_EQ(help.size, units.size(210, 186) + QSize(0, pushedDown));
    // The layout leaves 169 - 150 = 19 units between the lowest text and OK. One pixel of
    // tolerance is allowed on the converted gap.
    EXPECT_GE(help.okPlace.top() - help.lowestTextBottom,
              units.rect(0, 0, 0, 169 - 150).height() - 1);
    EXPECT_EQ(help.background, QColor(Qt::white));
    EXPECT_TRUE(modals.boxes.empty());
}

// Runs a session with one linked key, leaves through the menu, and checks that a key event pushed
// afterwards no longer produces a command.
TEST(MainWindow, ExitDuringASessionEndsThePollingThreadBeforeTheWindowGoes) {
    testing::TempFolder show;
    testing::writeShow(show);
    ScriptedInteraction modals;
    std::vector<testing::ScriptedDevice*> devices;
    // Declared before the window and so destroyed after it, which keeps the sink alive for as long
    // as the window's session can refer to it.
    testing::RecordingSink sink;
    MainWindow window(modals, testing::idleDevices(&devices));
    window.show();
    modals.fileAnswers.push_back(QString::fromStdString(show.file("show.ssf")));
    namedAction(window, "newSetting")->trigger();
    // Linking takes both steps in this order: the current leaf decides which part the clicked row
    // is linked to.
    window.partTree().setCurrentItem(testing::leafOf(window, "Nod"));
    testing::clickRow(window, 59);
    window.session().destinationList().add(sink);
    window.inputManager().start();
    devices.at(4)->push({kKeyboardDevice, 0, 57, 1.0f});
    // Proves that events really travel from the device to the sink before the exit. Without it,
    // the final count could hold simply because nothing ever worked.
    ASSERT_TRUE(sink.waitFor(1));

    QAction* exit = nullptr;
    // Looks for Exit by its visible text in the first menu; the assertion below stops the test
    // before a null action is triggered.
    for (QAction* item : window.menuBar()->actions().front()->menu()->actions()) {
        if (item->text() == "E&xit")
            exit = item;
    }
    ASSERT_NE(exit, nullptr);
    exit->trigger();
    EXPECT_FALSE(window.isVisible());
    // The window object is still in scope here, so the thread must have been ended by the exit
    // itself and not by the window's destructor.
    EXPECT_FALSE(window.inputManager().isRunning());
    devices.at(4)->push({kKeyboardDevice, 0, 57, 0.0f});
    // A missing command cannot be waited for, so the test gives a thread that might still be
    // polling 50 ms to deliver the release. The count must stay at the one command from the press.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(sink.count(), 1u);
}

}  // namespace
}  // namespace gantrix

namespace gantrix {
namespace {

using namespace testing;

// Session > OSC input...: the address asked is used from the next start, shown in the status bar
// and remembered for the next run; a wrong one is refused and changes nothing; an empty one ends
// OSC input.
TEST(MainWindow, OscInputIsAskedShownAndRemembered) {
    // Builds a script that types an address and accepts, without showing the dialog. `text` is
    // captured by value because the script runs after this call has returned.
    const auto answer = [](const QString& text) {
        return [text](QDialog& dialog) {
            dialog.findChild<QLineEdit*>(QStringLiteral("oscInputAddress"))->setText(text);
            return static_cast<int>(QDialog::Accepted);
        };
    };
    ScriptedInteraction modals;
    {
        // The inner scope destroys this window before the next one is built, which plays the part
        // of closing the program and starting it again.
        MainWindow window(modals, idleDevices());
        const QLabel& shown = named<QLabel>(window, "oscInputState");
        EXPECT_TRUE(shown.isHidden()) << "no OSC input until a port is given";
        modals.dialogScripts.push_back(answer("0.0.0.0:9000"));
        namedAction(window, "oscInput")->trigger();
        EXPECT_EQ(shown.text(), "OSC in: 0.0.0.0:9000");
        EXPECT_FALSE(shown.isHidden());
        EXPECT_TRUE(shown.toolTip().contains("network"));
        EXPECT_EQ(oscInputPlace().get(), (OscEndpoint{"0.0.0.0", 9000}));

        modals.dialogScripts.push_back(answer("stage-pc:9000"));
        namedAction(window, "oscInput")->trigger();
        ASSERT_EQ(modals.boxes.size(), 1u);
        EXPECT_TRUE(modals.boxes.front().startsWith("Not an OSC input PORT or HOST:PORT"));
        EXPECT_EQ(oscInputPlace().get(), (OscEndpoint{"0.0.0.0", 9000}));
    }
    // The endpoint lives outside the window and would survive it. Clearing it by hand means that
    // the value found below can only come from what was stored.
    oscInputPlace().set({});
    {
        MainWindow again(modals, idleDevices());
        EXPECT_EQ(named<QLabel>(again, "oscInputState").text(), "OSC in: 0.0.0.0:9000");
        EXPECT_EQ(oscInputPlace().get(), (OscEndpoint{"0.0.0.0", 9000})) << "remembered";
        modals.dialogScripts.push_back(answer("9001"));
        namedAction(again, "oscInput")->trigger();
        EXPECT_EQ(named<QLabel>(again, "oscInputState").text(), "OSC in: 127.0.0.1:9001");
        modals.dialogScripts.push_back(answer(""));
        namedAction(again, "oscInput")->trigger();
        EXPECT_TRUE(named<QLabel>(again, "oscInputState").isHidden());
        // Port 0 is how an endpoint says that there is no OSC input.
        EXPECT_EQ(oscInputPlace().get().port, 0);
    }
    MainWindow third(modals, idleDevices());
    EXPECT_TRUE(named<QLabel>(third, "oscInputState").isHidden()) << "the end is remembered";
}

}  // namespace
}  // namespace gantrix
