// The RGD editor driven through its real controls offscreen, with the scripted stand-in for
// its dialogs and message boxes.
#include "filemanager/rgd/frm_main_rgd.h"

#include "filemanager/common/paths.h"
#include "filemanager/common/testing/editor_window_test.h"
#include "filemanager/common/testing/scripted_modal_ui.h"
#include "filemanager/common/testing/window_test_support.h"
#include "filemanager/common/unsaved_work.h"
#include "filemanager/common/window_helpers.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <functional>
#include <memory>

namespace toblins {
namespace {

using testing::Control;
using testing::EditorWindowTest;
using testing::ModalRequest;

// Hands the shared fixture the object names of this window's Open and Save actions; the other
// commands are triggered by name in the tests.
class RgdEditorTest : public EditorWindowTest<frmMainRGD> {
protected:
    RgdEditorTest() : EditorWindowTest("menOpenRGD", "menSaveRGD") {}

    // The folder must exist before a test saves into it. "none/such" is left uncreated, which is
    // what makes the failing save below fail.
    void SetUp() override {
        std::filesystem::create_directories(folder.file("show"));
        EditorWindowTest::SetUp();
    }
};

// Covers the window before and after its first document. New enables the groups, but the scene's
// own boxes wait for a selected scene.
TEST_F(RgdEditorTest, StartsWithoutDocumentAndNewEnablesTheGroups) {
    EXPECT_EQ(window->windowTitle(), "Toblin Performance Descriptor Manager");
    EXPECT_FALSE(Find<QLineEdit>("txtTitle")->isEnabled());
    EXPECT_FALSE(Find<QListWidget>("lstScenes")->isEnabled());
    EXPECT_FALSE(Find<QAction>("menSaveRGD")->isEnabled());
    // Scene lines line up their two columns with spaces, which works only in a fixed-pitch font.
    EXPECT_TRUE(Find<QListWidget>("lstScenes")->font().fixedPitch());
    Trigger("menNewRGD");
    ASSERT_NE(window->Document(), nullptr);
    EXPECT_EQ(window->windowTitle(), "Toblin Performance Descriptor Manager - <no name>");
    EXPECT_TRUE(Find<QLineEdit>("txtTitle")->isEnabled());
    EXPECT_TRUE(Find<QListWidget>("lstScenes")->isEnabled());
    EXPECT_FALSE(Find<QLineEdit>("txtName")->isEnabled());
    Type("txtTitle", "Opening night");
    Type("txtWorld", "..\\rez\\worlds\\Hall");  // the main world can be typed as well
    EXPECT_EQ(window->Document()->Title(), "Opening night");
    EXPECT_EQ(window->Document()->MainWorld(), "..\\rez\\worlds\\Hall");
    // Only the base name of the chosen file counts: x/Castle.dat loses its folder and extension
    // and is stored behind the fixed "..\rez\worlds\" prefix.
    ui.AnswerFile(folder.file("x/Castle.dat"));
    Click("Command5");
    EXPECT_EQ(ui.Requests().back().filter, "LithTech world dat file (*.dat)|*.dat");
    EXPECT_EQ(window->Document()->MainWorld(), "..\\rez\\worlds\\Castle");
    // Choosing a world leaves the base folder unset, unlike choosing an SSF file in the next test.
    EXPECT_EQ(BaseFolder(), "");
}

// A scene line is the name padded or cut to 32 columns, one space, then the SSF path. The test
// follows that line through typing, file choice and deletion.
TEST_F(RgdEditorTest, SceneLinesFollowTheirNameAndFile) {
    Trigger("menNewRGD");
    auto* list = Find<QListWidget>("lstScenes");
    Click("Command1");
    // Name and path are both empty here, so the line is 32 columns of padding plus the separating
    // space.
    EXPECT_EQ(list->item(0)->text(), QString(33, ' '));
    EXPECT_EQ(SelectedRow(list), 0);
    EXPECT_TRUE(Find<QLineEdit>("txtName")->isEnabled());
    Type("txtName", "Act one");
    EXPECT_EQ(list->item(0)->text(), QString("Act one").leftJustified(33));
    // Longer than the column on purpose: the line shows 32 of the 40 letters, while the document
    // must keep them all.
    Type("txtName", QString(40, 'x'));
    ui.AnswerFile(folder.file("scenes/Act1.ssf"));
    Click("Command3");
    EXPECT_EQ(ui.Requests().back().filter, "Stage Scene Files (*.ssf)|*.ssf");
    EXPECT_EQ(list->item(0)->text(), QString(32, 'x') + " ..\\rez\\Act1.ssf");
    EXPECT_EQ(window->Document()->Scenes(0).SSF, "..\\rez\\Act1.ssf");
    EXPECT_EQ(window->Document()->Scenes(0).Name, std::string(40, 'x'));
    // The first SSF choice sets the base folder; later ones keep it.
    EXPECT_EQ(BaseFolder(), folder.file("scenes/"));

    // A new scene is selected at once, so after two more additions the typed name goes to the last
    // one, at index 2. Deleting scene 0 then moves it to index 1 and its Id from "2" to "1".
    Click("Command1");
    Click("Command1");
    Type("txtName", "Three");
    list->setCurrentRow(0);
    EXPECT_EQ(Find<QLineEdit>("txtSSF")->text(), "..\\rez\\Act1.ssf");
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(SelectedRow(list), -1);
    ASSERT_EQ(window->Document()->NumScenes(), 2);
    EXPECT_EQ(window->Document()->Scenes(1).Id, "1");
    EXPECT_EQ(window->Document()->Scenes(1).Name, "Three");
    // No selection: the scene boxes store nothing.
    Type("txtName", "Lost");
    EXPECT_EQ(window->Document()->Scenes(0).Name, "");
    EXPECT_EQ(window->Document()->Scenes(1).Name, "Three");
    // The deletion above left no row selected, so one must be chosen before the menu command has a
    // scene to delete.
    list->setCurrentRow(1);
    Trigger("menDeleteScene");
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(window->Document()->NumScenes(), 1);
}

TEST_F(RgdEditorTest, SaveAndOpenRoundTripAndAFailedOpenKeepsThePerformance) {
    Trigger("menNewRGD");
    Type("txtTitle", "Show");
    Click("Command1");
    Type("txtName", "Prologue");
    SaveAs(folder.file("show/play.rgd"));
    const ModalRequest save = ui.Requests().back();
    EXPECT_EQ(save.filter, "Toblin Performance Descriptor Files (*.rgd)|*.rgd");
    EXPECT_EQ(save.defaultExtension, ".rgd");
    EXPECT_EQ(window->windowTitle(), "Toblin Performance Descriptor Manager - play.rgd");
    // Saving does not set the base folder; opening the same file further down does.
    EXPECT_EQ(BaseFolder(), "");

    // The target folder does not exist, so the write fails. The document must keep the name of its
    // last successful save.
    SaveAs(folder.file("none/such/x.rgd"));
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Cannot save RGD file"});
    EXPECT_EQ(window->FileName(), "play.rgd");
    // Drops the failure message as well, so that the empty message list expected after the next
    // Open speaks for that Open alone.
    ui.ClearRequests();

    // A new window starts without a document, so everything it shows afterwards must have come
    // from the file.
    window = std::make_unique<frmMainRGD>(ui, editors);
    Open(folder.file("show/play.rgd"));
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_EQ(BaseFolder(), folder.file("show/"));
    EXPECT_EQ(Find<QLineEdit>("txtTitle")->text(), "Show");
    EXPECT_EQ(Find<QListWidget>("lstScenes")->item(0)->text(),
              QString("Prologue").leftJustified(33));
    EXPECT_EQ(window->windowTitle(), "Toblin Performance Descriptor Manager - play.rgd");

    // Well-formed, but without the title attribute that loading requires, so the document is
    // refused after parsing.
    folder.write("show/bad.rgd", "<play mainworld=\"w\"/>");
    Open(folder.file("show/bad.rgd"));
    EXPECT_EQ(ui.Messages(),
              std::vector<std::string>{"Cannot open the RGD file " + folder.file("show/bad.rgd")});
    EXPECT_EQ(window->windowTitle(), "Toblin Performance Descriptor Manager - play.rgd");
    // The kept performance must still be connected to the boxes, not merely displayed: typing has
    // to reach it.
    Type("txtTitle", "Still here");
    EXPECT_EQ(window->Document()->Title(), "Still here");
    EXPECT_EQ(window->Document()->NumScenes(), 1);
}

TEST_F(RgdEditorTest, EditSsfOpensTheSelectedScenesFileByNameAndToolsSwitch) {
    Trigger("menNewRGD");
    // No scene exists yet, so nothing names a file to open. The single OpenSSF in the expected
    // calls belongs to the second trigger, after a file was chosen.
    Trigger("menEditSSF");
    Click("Command1");
    ui.AnswerFile(folder.file("rez/act2.ssf"));
    Click("Command3");
    // The stored path is "..\rez\act2.ssf", but the SSF editor is given only its last part,
    // "act2.ssf".
    Trigger("menEditSSF");
    Trigger("menSFFEditor");
    Trigger("menRGMEditor");
    Trigger("menExit");
    EXPECT_EQ(editors.calls,
              std::vector<std::string>({"ShowSSFEditor", "OpenSSF act2.ssf", "ShowSSFEditor",
                                        "ShowSSFEditor", "ShowRGMEditor", "ExitAll"}));
    EXPECT_EQ(Find<QAction>("menSFFEditor")->text(), "SSF Manager");
}

// The caption's unsaved mark follows the document against its file, and New, Open and closing
// ask before unsaved changes go, with each answer.
TEST_F(RgdEditorTest, UnsavedChangesAreMarkedAndAskedAboutBeforeNewOpenOrClosing) {
    const QString caption = "Toblin Performance Descriptor Manager - ";
    Trigger("menNewRGD");
    EXPECT_EQ(window->windowTitle(), caption + "<no name>");
    Type("txtTitle", "Gala");
    QCoreApplication::processEvents();  // the caption is shown again after the key
    EXPECT_EQ(window->windowTitle(), caption + "<no name>*");
    SaveAs(folder.file("show/gala.rgd"));
    EXPECT_EQ(window->windowTitle(), caption + "gala.rgd");
    // The mark comes from comparing document values, not from a flag set by typing: "Gal" differs
    // from the saved "Gala", and restoring the text makes both equal again.
    Type("txtTitle", "Gal");
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->IsModified());
    Type("txtTitle", "Gala");  // typed back as saved: no change
    QCoreApplication::processEvents();
    EXPECT_EQ(window->windowTitle(), caption + "gala.rgd");
    EXPECT_FALSE(window->IsModified());

    struct Case {
        const char* what;
        testing::ModalRequest::Kind kind = testing::ModalRequest::Kind::Question;
        eUnsavedAnswer answer;
        std::string saveTo;  // the save dialog's answer, for Save
        bool goesOn;
    };
    // Each answer runs against each command, twelve rounds in all. Only Discard and a completed
    // save let the command go on; a cancelled save dialog counts as Cancel.
    const std::vector<Case> cases = {
        {"cancel", {}, eUnsavedAnswer::Cancel, "", false},
        {"discard", {}, eUnsavedAnswer::Discard, "", true},
        {"save", {}, eUnsavedAnswer::Save, folder.file("show/kept.rgd"), true},
        {"save, dialog cancelled", {}, eUnsavedAnswer::Save, "", false},
    };
    const std::vector<std::pair<const char*, std::function<void()>>> commands = {
        {"New", [&] { Trigger("menNewRGD"); }},
        {"Open", [&] { Trigger("menOpenRGD"); }},
        {"Close", [&] { window->close(); }},
    };
    for (const auto& [command, run] : commands) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(command) + ", " + c.what);
            // An earlier Close round may have hidden the window, and the visibility check needs it
            // shown at the start.
            window->show();
            Trigger("menNewRGD");
            Type("txtTitle", "Changed");
            // With the file gone, finding it after the round proves that this round saved it.
            std::filesystem::remove(folder.file("show/kept.rgd"));
            // After a cancelled round the document is still changed, so the New above may itself
            // have asked. Clearing here keeps that out of this round's count.
            ui.ClearRequests();
            if (std::string(command) == "Open")
                ui.AnswerFile(folder.file("show/gala.rgd"));  // the Open dialog comes first
            ui.AnswerQuestion(c.answer);
            // Queued after the file for Open, so in an Open round the first file answer goes to
            // the Open dialog and the second to the save dialog.
            if (c.answer == eUnsavedAnswer::Save)
                ui.AnswerFile(c.saveTo);
            run();
            ASSERT_FALSE(ui.Requests().empty());
            // File dialogs are recorded in the same list, so questions are counted by kind; a
            // command must ask exactly once.
            int questions = 0;
            for (const auto& request : ui.Requests())
                questions += request.kind == testing::ModalRequest::Kind::Question;
            EXPECT_EQ(questions, 1);
            // Tells New and Open apart from a cancelled command: New leaves an empty title and
            // Open brings "Gala". Closing keeps the document in the window object, so there
            // visibility decides.
            const bool changedDocumentStays = window->Document()->Title() == "Changed";
            if (std::string(command) == "Close")
                EXPECT_EQ(window->isVisible(), !c.goesOn);
            else
                EXPECT_EQ(changedDocumentStays, !c.goesOn);
            // Only the round that saves to a named file may create it; discarding or cancelling
            // must write nothing.
            EXPECT_EQ(std::filesystem::exists(folder.file("show/kept.rgd")), !c.saveTo.empty());
        }
    }
    // The question names the document it asks about.
    window->show();
    Open(folder.file("show/gala.rgd"));
    Type("txtTitle", "Changed");
    // The Open above left its own dialog in the list, which would spoil the count of one below.
    ui.ClearRequests();
    ui.AnswerQuestion(eUnsavedAnswer::Cancel);
    window->close();
    // Cancel ends the matter: the question is the sole request, with no save dialog after it.
    ASSERT_EQ(ui.Requests().size(), 1u);
    EXPECT_EQ(ui.Requests()[0].text,
              "gala.rgd has changed since it was saved. Save it before closing?");
}

}  // namespace
}  // namespace toblins
