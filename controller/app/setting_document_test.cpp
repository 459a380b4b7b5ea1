// No lost work in the real window, offscreen: the title with its unsaved mark, undo and redo of
// links through the Edit menu, and every answer to the questions New, Open and closing ask.
#include "controller/app/setting_document.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QKeySequence>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "controller/app/session_controls.h"
#include "controller/app/shaping_panel.h"
#include "controller/app/show_test_support.h"
#include "tools/testing/temp_folder.h"

namespace gantrix {
namespace {

using namespace testing;
using test_services::readFile;

// Rows of the controller list that the tests click. The undo test checks by text that row 9 is
// "Joystick 0, X Axis" and row 59 "Key - Space", so a change in the list's order shows there
// first.
constexpr int kNothing = 0;
constexpr int kJoystick0X = 9;
constexpr int kSpace = 59;

// Starts each test with an untitled setting made from the scene in a temporary folder. The folder
// and the scripted modals are declared before the window and so outlive it.
class SettingDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeShow(show);
        window.show();
        // Queued before the trigger, because the file dialog takes its answer while the action is
        // still running. The same order holds for every scripted answer below.
        modals.fileAnswers.push_back(QString::fromStdString(show.file("show.ssf")));
        namedAction(window, "newSetting")->trigger();
    }
    // Links as a user does: the click on a controller row applies to the part selected in the
    // tree, so the selection comes first. Row kNothing releases the part.
    void link(const std::string& label, int row) {
        window.partTree().setCurrentItem(leafOf(window, label));
        clickRow(window, row);
    }
    // The text includes the link, so "Nod" becomes "Nod - Joystick 0, X Axis" once linked, while
    // the leaf is still looked up by its plain label.
    std::string leafText(const std::string& label) {
        return leafOf(window, label)->text(0).toStdString();
    }
    std::string rowText(int row) { return listTexts(window).at(row); }

    TempFolder show;
    ScriptedInteraction modals;
    MainWindow window{modals, idleDevices()};
};

TEST_F(SettingDocumentTest, TitleNamesTheSettingAndMarksLinksThatDifferFromItsFile) {
    EXPECT_EQ(window.windowTitle(), "Untitled - Gantrix");
    link("Nod", kJoystick0X);
    EXPECT_EQ(window.windowTitle(), "Untitled* - Gantrix");

    modals.fileAnswers.push_back(QString::fromStdString(show.file("mine.gxs")));
    namedAction(window, "saveSettingAs")->trigger();
    EXPECT_EQ(window.windowTitle(), "mine.gxs - Gantrix");

    // Save now writes the setting's own file without asking for one.
    link("Turn", kSpace);
    EXPECT_EQ(window.windowTitle(), "mine.gxs* - Gantrix");
    // Comparing the number of file requests before and after shows that Save asked for no file
    // name.
    const size_t asked = modals.fileRequests.size();
    namedAction(window, "saveSetting")->trigger();
    EXPECT_EQ(modals.fileRequests.size(), asked);
    EXPECT_EQ(window.windowTitle(), "mine.gxs - Gantrix");
    // Reads the file itself, since a title without the star does not prove that the new link was
    // written.
    EXPECT_NE(readFile(show.file("mine.gxs")).find("channel=\"57\""), std::string::npos);

    // Back to the saved links by undo: no mark.
    link("Turn", kNothing);
    // Releasing a saved link is a change as well, so the star returns before the undo takes it
    // off.
    EXPECT_EQ(window.windowTitle(), "mine.gxs* - Gantrix");
    namedAction(window, "undo")->trigger();
    EXPECT_EQ(window.windowTitle(), "mine.gxs - Gantrix");

    modals.fileAnswers.push_back(QString::fromStdString(show.file("mine.gxs")));
    namedAction(window, "openSetting")->trigger();
    EXPECT_EQ(window.windowTitle(), "mine.gxs - Gantrix");
    // Covers the whole test: even the Open above asked nothing, because the undo had led back to
    // the saved links.
    EXPECT_TRUE(modals.questions.empty());
}

TEST_F(SettingDocumentTest, UndoAndRedoTakeBackLinksReleasesAndNothing) {
    EXPECT_EQ(namedAction(window, "undo")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_EQ(namedAction(window, "redo")->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
    EXPECT_FALSE(namedAction(window, "undo")->isEnabled());

    // Makes three steps in the history. The second click both frees the joystick row and takes the
    // space row, yet it is a single step to undo.
    link("Nod", kJoystick0X);
    link("Nod", kSpace);    // moves: the joystick row is free again
    link("Nod", kNothing);  // releases
    struct Shown {
        std::string leaf, joystickRow, spaceRow;
    };
    // Entry i is what the window shows after i steps, and a star marks a row in use. Entries 0 and
    // 3 look alike but are different points in the history: one has nothing to undo, the other
    // nothing to redo.
    const std::vector<Shown> states = {
        {"Nod", "Joystick 0, X Axis", "Key - Space"},
        {"Nod - Joystick 0, X Axis", "*Joystick 0, X Axis", "Key - Space"},
        {"Nod - Key - Space", "Joystick 0, X Axis", "*Key - Space"},
        {"Nod", "Joystick 0, X Axis", "Key - Space"}};
    auto expectShown = [&](int state) {
        SCOPED_TRACE(state);
        EXPECT_EQ(leafText("Nod"), states[state].leaf);
        EXPECT_EQ(rowText(kJoystick0X), states[state].joystickRow);
        EXPECT_EQ(rowText(kSpace), states[state].spaceRow);
    };
    // Checks each state before leaving it, so the loop ends at state 0, which is checked after it.
    for (int state = 3; state > 0; --state) {
        expectShown(state);
        ASSERT_TRUE(namedAction(window, "undo")->isEnabled());
        namedAction(window, "undo")->trigger();
    }
    expectShown(0);
    // Starting the setting is not itself a step that can be taken back.
    EXPECT_FALSE(namedAction(window, "undo")->isEnabled());
    EXPECT_TRUE(tableEntries(window).size() <= 1u);  // at most the entry "Nothing" keeps
    for (int state = 1; state <= 3; ++state) {
        namedAction(window, "redo")->trigger();
        expectShown(state);
    }
    EXPECT_FALSE(namedAction(window, "redo")->isEnabled());
    // The polling thread's table follows: after the last redo no controller drives Nod.
    for (const auto& entry : tableEntries(window)) EXPECT_NE(entry[0], 0x10000);
}

// Each command that would drop changed links, with each answer.
TEST_F(SettingDocumentTest, NewOpenAndCloseAskToSaveDiscardOrCancel) {
    // A second setting on the same scene, without links, so that opening it leaves Nod free and
    // changes the title.
    show.write("other.gxs", "<gxs><scene file=\"show.ssf\"/></gxs>");
    struct Command {
        const char* what;
        std::function<void()> run;  // also scripts the command's own file dialog
        std::function<bool()> happened;
    };
    const std::vector<Command> commands = {
        {"New",
         [&] {
             // Goes behind any answer already queued: when the user chooses Save, the save dialog
             // comes first and takes the file name queued for it, and New's own dialog takes this
             // one.
             modals.fileAnswers.push_back(QString::fromStdString(show.file("show.ssf")));
             namedAction(window, "newSetting")->trigger();
         },
         [&] { return leafText("Nod") == "Nod"; }},
        {"Open",
         [&] {
             modals.fileAnswers.push_back(QString::fromStdString(show.file("other.gxs")));
             namedAction(window, "openSetting")->trigger();
         },
         [&] { return window.windowTitle() == "other.gxs - Gantrix"; }},
        {"Exit", [&] { namedAction(window, "exit")->trigger(); },
         [&] { return !window.isVisible(); }},
    };
    struct Answer {
        UnsavedAnswer answer;
        QString saveTo;  // the save dialog's answer; empty cancels it
        bool goesOn, written;
    };
    // Four answers against three commands make twelve passes.
    const std::vector<Answer> answers = {
        {UnsavedAnswer::cancel, {}, false, false},
        {UnsavedAnswer::discard, {}, true, false},
        {UnsavedAnswer::save, "saved.gxs", true, true},
        {UnsavedAnswer::save, {}, false, false},  // Save chosen, then its file dialog cancelled
    };
    for (const Command& command : commands) {
        for (const Answer& answer : answers) {
            SCOPED_TRACE(std::string(command.what) + " answer " +
                         std::to_string(static_cast<int>(answer.answer)) + " " +
                         answer.saveTo.toStdString());
            // An Exit that went through has hidden the window, so each pass shows it again.
            window.show();
            modals.fileAnswers.clear();  // a cancelled command leaves its own answer unused
            modals.fileAnswers.push_back(QString::fromStdString(show.file("show.ssf")));
            namedAction(window, "newSetting")->trigger();
            // A file left by an earlier pass would make the check for a written file succeed
            // wrongly. remove does nothing when the file is absent.
            std::filesystem::remove(show.file("saved.gxs"));
            link("Nod", kJoystick0X);
            // The New above may itself have asked, when the pass before left changed links, so its
            // question is dropped before counting.
            modals.questions.clear();
            modals.fileAnswers.clear();
            modals.saveAnswers = {answer.answer};
            // Only Save needs a file name, because the untitled setting has no file yet. The null
            // QString plays the user cancelling that dialog.
            if (answer.answer == UnsavedAnswer::save)
                modals.fileAnswers.push_back(
                    answer.saveTo.isEmpty()
                        ? QString()
                        : QString::fromStdString(show.file(answer.saveTo.toStdString())));
            command.run();
            // The command must ask exactly once. The test stops here otherwise, since the next
            // line reads the first question.
            ASSERT_EQ(modals.questions.size(), 1u);
            EXPECT_TRUE(modals.questions[0].startsWith("The links of Untitled have changed"));
            EXPECT_EQ(command.happened(), answer.goesOn);
            // The link must survive when the command did not go on, and also after Exit, which
            // hides the window but leaves the setting in it. Making a std::string compares the
            // names by their text and not by their address.
            EXPECT_EQ(leafText("Nod") == "Nod - Joystick 0, X Axis",
                      !answer.goesOn || command.what == std::string("Exit"));
            EXPECT_EQ(std::filesystem::exists(show.file("saved.gxs")), answer.written);
        }
    }
}

// Shaping a link is work like linking it: the title is marked, the Edit menu names the step, undo
// takes it back, and closing with a shaping unsaved asks first.
TEST_F(SettingDocumentTest, ShapingMarksTheTitleIsUndoneByNameAndIsAskedAbout) {
    link("Nod", kJoystick0X);
    // Saved with the link in place, so that from here on only the shaping can bring the star.
    modals.fileAnswers.push_back(QString::fromStdString(show.file("mine.gxs")));
    namedAction(window, "saveSettingAs")->trigger();
    ASSERT_EQ(window.windowTitle(), "mine.gxs - Gantrix");
    // The shaping panel works on the selected part, so Nod is selected before its boxes are used.
    window.partTree().setCurrentItem(leafOf(window, "Nod"));

    window.shapingPanel().invertBox().click();
    EXPECT_EQ(window.windowTitle(), "mine.gxs* - Gantrix");
    EXPECT_EQ(namedAction(window, "undo")->text(), "&Undo Invert of Nod");
    // Makes a step of its own on top of Invert: the menu now names Curve, and each takes one undo.
    window.shapingPanel().curveBox().setValue(2.0);
    EXPECT_EQ(namedAction(window, "undo")->text(), "&Undo Curve of Nod");

    namedAction(window, "undo")->trigger();
    EXPECT_EQ(window.shapingPanel().curveBox().value(), 1.0);
    EXPECT_EQ(namedAction(window, "redo")->text(), "&Redo Curve of Nod");
    namedAction(window, "undo")->trigger();
    EXPECT_FALSE(window.shapingPanel().invertBox().isChecked());
    // Two undos lead back to the saved point, so the star goes. Saving did not clear the history,
    // so the link made before it can still be undone.
    EXPECT_EQ(window.windowTitle(), "mine.gxs - Gantrix");
    EXPECT_EQ(namedAction(window, "undo")->text(),
              "&Undo Link");  // Nod's link, made before the save
    // Leaves the saved point again, which also gives the exit below something to ask about.
    namedAction(window, "redo")->trigger();
    EXPECT_TRUE(window.shapingPanel().invertBox().isChecked());
    EXPECT_EQ(window.windowTitle(), "mine.gxs* - Gantrix");

    modals.saveAnswers = {UnsavedAnswer::cancel};
    namedAction(window, "exit")->trigger();
    ASSERT_EQ(modals.questions.size(), 1u);
    EXPECT_TRUE(modals.questions[0].startsWith("The links of mine.gxs have changed"));
    EXPECT_TRUE(window.isVisible());
}

TEST_F(SettingDocumentTest, NothingChangedMeansNoQuestion) {
    link("Nod", kJoystick0X);
    link("Nod", kNothing);
    // A link and a release were two steps, so two undos lead back to the point marked saved when
    // the setting was started, and exit has nothing to ask.
    namedAction(window, "undo")->trigger();
    namedAction(window, "undo")->trigger();
    namedAction(window, "exit")->trigger();
    EXPECT_TRUE(modals.questions.empty());
    EXPECT_FALSE(window.isVisible());
}

TEST_F(SettingDocumentTest, ClosingDuringASessionAsksBeforeStoppingIt) {
    // Chooses row 1, This Computer, through the controls directly. No link is changed in this
    // test, so the question about the running session is the only one.
    window.sessionControls().chooseServer(1);
    window.sessionButton().click();
    ASSERT_TRUE(window.session().isRunning());

    modals.yesNoAnswers = {false};
    namedAction(window, "exit")->trigger();
    ASSERT_EQ(modals.questions.size(), 1u);
    EXPECT_EQ(modals.questions[0], "A session is running.\nStop it and quit?");
    // Answering no must leave both the window and the session as they were.
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.session().isRunning());

    modals.yesNoAnswers = {true};
    namedAction(window, "exit")->trigger();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.session().isRunning());
    // The stop on closing also resets the button, just as a click on it would.
    EXPECT_EQ(window.sessionButton().text(), "Start Puppeteering");
}

}  // namespace
}  // namespace gantrix
