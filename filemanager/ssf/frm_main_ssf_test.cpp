// The SSF editor driven through its real controls offscreen; the file dialogs and message boxes
// are answered and read by the scripted stand-in.
#include "filemanager/ssf/frm_main_ssf.h"

#include "filemanager/common/paths.h"
#include "filemanager/common/testing/editor_window_test.h"
#include "filemanager/common/testing/scripted_modal_ui.h"
#include "filemanager/common/testing/window_test_support.h"
#include "filemanager/common/window_helpers.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <map>
#include <memory>

namespace toblins {
namespace {

using testing::clsRecordingEditorSwitch;
using testing::clsScriptedModalUi;
using testing::Control;
using testing::EditorWindowTest;
using testing::ModalRequest;

// Hands the shared window fixture the object names of this editor's Open and Save actions. Tests
// work on real controls looked up by object name, answer dialogs through `ui`, and then compare
// three views of one scene: the document, the edit boxes and the padded list lines.
class SsfEditorTest : public EditorWindowTest<frmMainSSF> {
protected:
    SsfEditorTest() : EditorWindowTest("menOpenSSF", "menSaveSSF") {}

    void New() {
        Trigger("menNewSSF");
        // An ASSERT macro returns from the function it stands in, so this helper has to be void.
        // The check comes before the tests dereference Document().
        ASSERT_NE(window->Document(), nullptr);
    }
};

// The state straight after construction, before New or Open has given the window a document.
TEST_F(SsfEditorTest, StartsWithoutDocumentAndDisabledControls) {
    EXPECT_EQ(window->windowTitle(), "Stage Scene File Manager");
    EXPECT_EQ(window->Document(), nullptr);
    EXPECT_FALSE(Find<QLineEdit>("txtNickname")->isEnabled());
    EXPECT_FALSE(Find<QTabWidget>("SSTab1")->isEnabled());
    EXPECT_FALSE(Find<QAction>("menSaveSSF")->isEnabled());
    // The vector boxes already hold their default texts without a document: 1.0 for scale, 0.0 for
    // orientation.
    EXPECT_EQ(Find<QLineEdit>("txtScaleY")->text(), "1.0");
    EXPECT_EQ(Find<QLineEdit>("txtOriZCam")->text(), "0.0");
    // These three boxes are filled by a file choice, so the user cannot type into them.
    EXPECT_TRUE(Find<QLineEdit>("txtWorld")->isReadOnly());
    EXPECT_TRUE(Find<QLineEdit>("txtRGM")->isReadOnly());
    EXPECT_TRUE(Find<QLineEdit>("txtFileSound")->isReadOnly());
    // List lines are aligned into columns by padding with blanks, which only lines up when all
    // characters have the same width.
    EXPECT_TRUE(Find<QListWidget>("lstPuppets")->font().fixedPitch());
    auto* tabs = Find<QTabWidget>("SSTab1");
    // Fatal on a wrong count, because the checks below index into the tabs.
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), "Puppets");
    EXPECT_EQ(tabs->tabText(2), "Cameras");
    EXPECT_EQ(Find<QAction>("menEditRGM")->text(), "&Edit RGM File");
    EXPECT_EQ(Find<QAction>("menDeleteSound")->text(), "Delete");
}

TEST_F(SsfEditorTest, NewEnablesTheDocumentControlsAndNamesTheWindow) {
    New();
    EXPECT_EQ(window->windowTitle(), "Stage Scene File Manager - <no name>");
    EXPECT_TRUE(Find<QLineEdit>("txtNickname")->isEnabled());
    EXPECT_TRUE(Find<QTabWidget>("SSTab1")->isEnabled());
    EXPECT_TRUE(Find<QAction>("menSaveSSF")->isEnabled());
    // The item groups wait for a selection.
    EXPECT_FALSE(Find<QLineEdit>("txtPosX")->isEnabled());
    // The first box that takes typing (the world box only shows the chosen world).
    EXPECT_EQ(window->focusWidget(), Find<QLineEdit>("txtNickname"));
    // Each text reaches the document as it is typed; nothing here presses Return or saves.
    Type("txtNickname", "Stage A");
    Type("txtServer", "10.0.0.7");
    Type("txtPort", "6000");
    EXPECT_EQ(window->Document()->Nickname(), "Stage A");
    EXPECT_EQ(window->Document()->Server(), "10.0.0.7");
    EXPECT_EQ(window->Document()->Port(), "6000");
}

TEST_F(SsfEditorTest, PuppetsAreAddedEditedAndDeletedThroughTheirTab) {
    New();
    auto* list = Find<QListWidget>("lstPuppets");
    // With no line selected, an item box stores nothing.
    Type("txtPosX", "9");
    EXPECT_EQ(window->Document()->NumPuppets(), 0);

    // Each click appends a puppet and selects its line, so after three clicks row 2 is current.
    Click("Command1");
    Click("Command1");
    Click("Command1");
    ASSERT_EQ(window->Document()->NumPuppets(), 3);
    EXPECT_EQ(SelectedRow(list), 2);
    EXPECT_TRUE(Find<QLineEdit>("txtPosX")->isEnabled());
    // The new puppet is shown with its defaults.
    EXPECT_EQ(Find<QLineEdit>("txtPosX")->text(), "0.0");
    EXPECT_EQ(Find<QLineEdit>("txtScaleZ")->text(), "1.0");
    // A puppet line has three column starts: the id and RGM file fill 0 to 29, the position starts
    // at 30, the scale at 46 and the orientation at 62. "(0.0,0.0,0.0)" is 13 characters, so 3
    // blanks fill its 16-wide column.
    EXPECT_EQ(list->item(0)->text(),
              QString("0").leftJustified(30) + "(0.0,0.0,0.0)   (1.0,1.0,1.0)   (0.0,0.0,0.0)");

    // The current row decides which puppet the boxes write to, so the edits below go to the middle
    // one and leave its neighbours at their defaults.
    list->setCurrentRow(1);
    Type("txtPosX", "1.5");
    Type("txtPosY", "-2");
    Type("txtScaleZ", "2");
    Type("txtOrienX", "90");
    // The reference has to point at the stored puppet, not a copy: the RGM checks below read
    // changes made after this line. It is not used again once the puppet is deleted.
    const clsPuppet& p = window->Document()->Puppets(1);
    EXPECT_EQ(p.PositionX, "1.5");
    EXPECT_EQ(p.PositionY, "-2");
    EXPECT_EQ(p.ScaleZ, "2");
    EXPECT_EQ(p.OrientationX, "90");
    // The line is rebuilt from the texts as typed, so "-2" does not become "-2.0". "(1.5,-2,0.0)"
    // is 12 characters and gets 4 blanks; "(1.0,1.0,2)" is 11 and gets 5, which keeps the later
    // columns at 46 and 62.
    EXPECT_EQ(list->item(1)->text(),
              QString("1").leftJustified(30) + "(1.5,-2,0.0)    (1.0,1.0,2)     (90,0.0,0.0)");

    // "..." of the RGM file: only the file name is kept, behind the fixed folder; the first
    // choice sets the base folder.
    ui.AnswerFile(folder.file("puppets/Dog.rgm"));
    Click("Command3");
    EXPECT_EQ(ui.Requests().back().filter, "Toblin Master Files (*.rgm)|*.rgm");
    EXPECT_EQ(p.RGM, "..\\rez\\Dog.rgm");
    // The id and the file share the first 30 characters, with one blank between them.
    EXPECT_EQ(list->item(1)->text().left(30), QString("1 ..\\rez\\Dog.rgm").leftJustified(30));
    EXPECT_EQ(BaseFolder(), folder.file("puppets/"));
    // A second choice from another folder replaces the file name but must leave the base folder
    // where the first choice put it.
    ui.AnswerFile(folder.file("elsewhere/Cat.rgm"));
    Click("Command3");
    EXPECT_EQ(p.RGM, "..\\rez\\Cat.rgm");
    EXPECT_EQ(BaseFolder(), folder.file("puppets/"));

    // Selecting another line shows that puppet.
    list->setCurrentRow(0);
    EXPECT_EQ(Find<QLineEdit>("txtPosX")->text(), "0.0");
    EXPECT_EQ(Find<QLineEdit>("txtRGM")->text(), "");
    list->setCurrentRow(1);
    EXPECT_EQ(Find<QLineEdit>("txtOrienX")->text(), "90");

    // Deleting the second of three: two lines, no selection, ids 0 and 1.
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(SelectedRow(list), -1);
    ASSERT_EQ(window->Document()->NumPuppets(), 2);
    // Ids follow the position in the list, so the puppet that was "2" becomes "1" when the one
    // before it goes.
    EXPECT_EQ(window->Document()->Puppets(0).Id, "0");
    EXPECT_EQ(window->Document()->Puppets(1).Id, "1");
    // Edits with no line selected are not stored; the group stays enabled.
    EXPECT_TRUE(Find<QLineEdit>("txtPosX")->isEnabled());
    Type("txtPosZ", "7");
    // Both remaining puppets are checked, since a stray write could land on either.
    EXPECT_EQ(window->Document()->Puppets(0).PositionZ, "0.0");
    EXPECT_EQ(window->Document()->Puppets(1).PositionZ, "0.0");
    Trigger("menDeletePuppet");  // nothing selected: nothing happens
    EXPECT_EQ(window->Document()->NumPuppets(), 2);
    // With a row selected again, the menu action deletes just as the Delete key did.
    list->setCurrentRow(0);
    Trigger("menDeletePuppet");
    EXPECT_EQ(window->Document()->NumPuppets(), 1);
    EXPECT_EQ(list->count(), 1);
}

TEST_F(SsfEditorTest, SoundsKeepTheirTypeAndFileAndShowTheDialogForm) {
    New();
    auto* list = Find<QListWidget>("lstSounds");
    // A new sound is selected at once and starts with the type "sound", so the boxes below write
    // to it.
    Click("Command4");
    EXPECT_TRUE(Find<QRadioButton>("chkSound")->isChecked());
    EXPECT_TRUE(Find<QLineEdit>("txtNameSound")->isEnabled());
    Type("txtNameSound", "Hello there");
    // The file answer is queued before the click, because the click itself asks for the file. The
    // chosen folder is then dropped in favour of the fixed one.
    ui.AnswerFile(folder.file("any/where/line12.wav"));
    Click("Command2");
    EXPECT_EQ(ui.Requests().back().filter, "WAV Files (*.wav)|*.wav");
    const clsSound& s = window->Document()->Sounds(0);
    EXPECT_EQ(s.Name, "Hello there");
    EXPECT_EQ(s.File, "..\\rez\\sounds\\line12.wav");
    EXPECT_EQ(s.TypeSound, "sound");
    // A sound line pads the name to 27 characters and the file to 38, so the type starts at 65.
    EXPECT_EQ(list->item(0)->text(), QString("Hello there").leftJustified(27) +
                                         QString("..\\rez\\sounds\\line12.wav").leftJustified(38) +
                                         "sound");
    // Changing the radio button has to update both the stored type and the list line.
    Find<QRadioButton>("chkDialog")->click();
    EXPECT_EQ(s.TypeSound, "dialog");
    EXPECT_TRUE(list->item(0)->text().endsWith("dialog"));

    // Saved and opened again, a dialog shows its stored form with ".wav" in place of the digits.
    std::filesystem::create_directories(folder.file("show"));
    SaveAs(folder.file("show/scene.ssf"));
    // Saved all the same: the format allows a scene without them.
    EXPECT_EQ(ui.Messages(),
              std::vector<std::string>{"The scene was saved with no world and no main camera."});
    // Drops the note from the save, so the next check sees only messages caused by opening.
    ui.ClearRequests();
    Open(folder.file("show/scene.ssf"));
    ASSERT_TRUE(ui.Messages().empty());
    // "line12.wav" was saved as a dialog and comes back as "line.wav". The sound is looked up
    // again from here on, because `s` was taken before the scene was reopened.
    EXPECT_EQ(window->Document()->Sounds(0).File, "..\\rez\\sounds\\line.wav");
    // The detail boxes follow the selected row, so one is chosen before they are read.
    list->setCurrentRow(0);
    EXPECT_EQ(Find<QLineEdit>("txtFileSound")->text(), "..\\rez\\sounds\\line.wav");
    EXPECT_TRUE(Find<QRadioButton>("chkDialog")->isChecked());
    Find<QRadioButton>("chkSound")->click();
    EXPECT_EQ(window->Document()->Sounds(0).TypeSound, "sound");

    // Adds a second sound, which becomes the selected one; the delete removes it again and leaves
    // one sound with no line selected.
    Click("Command4");
    Trigger("menDeleteSound");
    EXPECT_EQ(window->Document()->NumSounds(), 1);
    EXPECT_EQ(SelectedRow(list), -1);
}

TEST_F(SsfEditorTest, CamerasAndTheMainCameraDropDown) {
    New();
    auto* list = Find<QListWidget>("lstCameras");
    // Each added camera becomes the selected one, so the typing after each click goes to the
    // newest camera.
    Click("Command6");
    Type("txtCamera", "Wide");
    Type("txtPosZCam", "-10");
    Click("Command6");
    Type("txtCamera", "Close");
    Type("txtOriYCam", "45");
    EXPECT_EQ(window->Document()->Cameras(0).PositionZ, "-10");
    EXPECT_EQ(window->Document()->Cameras(1).OrientationY, "45");
    // The camera name is padded to 42 characters and the position to 20, so the orientation starts
    // at 62. The 13 characters of "(0.0,0.0,0.0)" get 7 blanks.
    EXPECT_EQ(list->item(1)->text(),
              QString("Close").leftJustified(42) + "(0.0,0.0,0.0)       (0.0,45,0.0)");

    // Opening the drop-down lists every camera; picking one stores its id.
    auto* mainCamera = Find<QComboBox>("txtMainCamera");
    mainCamera->showPopup();
    ASSERT_EQ(mainCamera->count(), 2);
    EXPECT_EQ(mainCamera->itemText(0), "Wide");
    EXPECT_EQ(mainCamera->itemText(1), "Close");
    mainCamera->hidePopup();
    mainCamera->setFocus();
    // The refilled list has no current entry, so the first Down lands on index 0 and the second on
    // index 1. The box shows a name while the document stores the id, here "0" and then "1".
    QTest::keyClick(mainCamera, Qt::Key_Down);
    EXPECT_EQ(window->Document()->MainCamera(), "0");
    QTest::keyClick(mainCamera, Qt::Key_Down);
    EXPECT_EQ(mainCamera->currentText(), "Close");
    EXPECT_EQ(window->Document()->MainCamera(), "1");

    // Deleting a camera renumbers the ones after it.
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_EQ(window->Document()->NumCameras(), 1);
    // "Close" had id "1" and takes "0" once "Wide" is gone.
    EXPECT_EQ(window->Document()->Cameras(0).Id, "0");
    EXPECT_EQ(window->Document()->Cameras(0).Name, "Close");
}

TEST_F(SsfEditorTest, OpenShowsTheMainCameraOnlyWhenAnIdMatches) {
    std::filesystem::create_directories(folder.file("show"));
    // Both scenes share these cameras and differ only in their main camera id: "1" matches
    // "Close", "7" matches neither.
    const char* cameras =
        "<camera id=\"0\" name=\"Wide\" position=\"0,0,0\" orientation=\"0,0,0\"/>"
        "<camera id=\"1\" name=\"Close\" position=\"0,0,0\" orientation=\"0,0,0\"/>";
    folder.write("show/a.ssf",
                 std::string("<scene world=\"w\" maincamera=\"1\">") + cameras + "</scene>");
    folder.write("show/b.ssf",
                 std::string("<scene world=\"w\" maincamera=\"7\">") + cameras + "</scene>");
    auto* mainCamera = Find<QComboBox>("txtMainCamera");
    Open(folder.file("show/a.ssf"));
    // Opening puts just the matching camera into the drop-down; the full list is filled in when
    // its popup opens.
    EXPECT_EQ(mainCamera->count(), 1);
    EXPECT_EQ(mainCamera->currentText(), "Close");
    EXPECT_EQ(window->Document()->MainCamera(), "1");
    // The bare name is resolved in the base folder, which opening a.ssf has just set, so this call
    // depends on the one before it.
    ASSERT_TRUE(window->OpenSSF("b.ssf"));
    // An id without a camera leaves the drop-down empty, yet the document keeps "7" as it was
    // read.
    EXPECT_EQ(mainCamera->count(), 0);
    EXPECT_EQ(window->Document()->MainCamera(), "7");
    EXPECT_EQ(Find<QListWidget>("lstCameras")->count(), 2);
    EXPECT_EQ(window->windowTitle(), "Stage Scene File Manager - b.ssf");
}

TEST_F(SsfEditorTest, WorldButtonStoresTheFixedFolderAndTheNameLessItsExtension) {
    New();
    // The chosen folder and the ".dat" are both dropped: maps/Castle.dat is stored as
    // ..\rez\worlds\Castle.
    ui.AnswerFile(folder.file("maps/Castle.dat"));
    Click("Command5");
    EXPECT_EQ(ui.Requests().back().filter, "LithTech world dat file (*.dat)|*.dat");
    EXPECT_EQ(Find<QLineEdit>("txtWorld")->text(), "..\\rez\\worlds\\Castle");
    EXPECT_EQ(window->Document()->World(), "..\\rez\\worlds\\Castle");
    // The world choice does not set the base folder.
    EXPECT_EQ(BaseFolder(), "");
}

TEST_F(SsfEditorTest, SaveAndOpenRoundTripAndFailuresKeepThePreviousScene) {
    New();
    Type("txtNickname", "Main");
    Click("Command1");
    Type("txtPosX", "3");
    std::filesystem::create_directories(folder.file("show"));
    SaveAs(folder.file("show/one.ssf"));
    // The save dialog's request, before the note on the missing world and camera.
    auto saveRequest = [this] {
        // Searches from the newest request back, because the note shown after a save is recorded
        // later than the save dialog itself.
        for (auto request = ui.Requests().rbegin(); request != ui.Requests().rend(); ++request) {
            if (request->kind == ModalRequest::Kind::SaveFile) {
                return *request;
            }
        }
        // Reached only when no save dialog was requested.
        return ModalRequest{};
    };
    // Kept as a copy, so clearing the recorded requests further down does not affect it.
    const ModalRequest save = saveRequest();
    EXPECT_EQ(save.filter, "Stage Scene Files (*.ssf)|*.ssf");
    EXPECT_EQ(save.defaultExtension, ".ssf");
    // A scene that has never been saved has no path to propose.
    EXPECT_EQ(save.initialName, "");
    EXPECT_EQ(window->windowTitle(), "Stage Scene File Manager - one.ssf");
    // Saving never sets the base folder.
    EXPECT_EQ(BaseFolder(), "");
    ui.ClearRequests();

    // The parent folders do not exist, so the write fails. The failure is the only message,
    // without the note on missing parts, and the caption keeps the earlier name.
    SaveAs(folder.file("missing/folder/x.ssf"));
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Cannot save SSF file"});
    EXPECT_EQ(window->windowTitle(), "Stage Scene File Manager - one.ssf");
    ui.ClearRequests();

    // Unlike saving, opening sets the base folder when none is set.
    Open(folder.file("show/one.ssf"));
    // The requests were cleared just before, so the first one is the open dialog.
    EXPECT_EQ(ui.Requests()[0].filter, "Stage Scene Files (*.ssf)|*.ssf");
    EXPECT_EQ(BaseFolder(), folder.file("show/"));
    EXPECT_EQ(window->Document()->Nickname(), "Main");
    EXPECT_EQ(window->Document()->Puppets(0).PositionX, "3");
    EXPECT_EQ(Find<QListWidget>("lstPuppets")->count(), 1);

    // A failed open keeps everything; later edits still go to the open scene.
    folder.write("show/broken.ssf", "<scene world=\"w\"><puppet id=\"0\"/></scene>");
    // The puppet in this file has nothing but an id, and that makes the whole scene unreadable
    // instead of just dropping the puppet.
    Open(folder.file("show/broken.ssf"));
    // No clearing took place since before the good open, so a single message here also shows that
    // the good open reported nothing.
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Cannot open the SSF file " +
                                                      folder.file("show/broken.ssf")});
    EXPECT_EQ(window->windowTitle(), "Stage Scene File Manager - one.ssf");
    EXPECT_EQ(window->FileName(), "one.ssf");
    EXPECT_EQ(Find<QLineEdit>("txtNickname")->text(), "Main");
    Type("txtNickname", "Second");
    EXPECT_EQ(window->Document()->Nickname(), "Second");
    EXPECT_EQ(window->Document()->NumPuppets(), 1);
    SaveAs(folder.file("show/one.ssf"));
    // Once a scene has a file, the save dialog proposes its full path.
    EXPECT_EQ(saveRequest().initialName, folder.file("show/one.ssf"));
    ui.AnswerFile("");  // a cancelled open changes nothing
    Trigger("menOpenSSF");
    EXPECT_EQ(window->Document()->Nickname(), "Second");
}

TEST_F(SsfEditorTest, EditRgmOpensTheSelectedPuppetsFileByNameAndShowsTheRgmEditor) {
    New();
    // Without a selected puppet there is no file to open, so this only brings up the RGM editor.
    Trigger("menEditRGM");
    Click("Command1");
    ui.AnswerFile(folder.file("rez/dog.rgm"));
    Click("Command3");
    Trigger("menEditRGM");
    Trigger("menRGMEditor");
    Trigger("menRGDEditor");
    Trigger("menExit");
    EXPECT_EQ(editors.calls,
              std::vector<std::string>({"ShowRGMEditor", "OpenRGM dog.rgm", "ShowRGMEditor",
                                        "ShowRGMEditor", "ShowRGDEditor", "ExitAll"}));
}

// The controller reads the port and every vector component as a number; a letter typed there
// was once stored and saved, and the controller then dropped the puppet.
TEST_F(SsfEditorTest, PortsAndVectorComponentsThatAreNotNumbersAreRefused) {
    New();
    // Return ends the edit, which makes 6000 the value that refused port edits go back to.
    Type("txtPort", "6000");
    QTest::keyClick(Find<QLineEdit>("txtPort"), Qt::Key_Return);
    // Adds and selects a puppet and a camera, so that the vector boxes below have an item to write
    // to.
    Click("Command1");
    Click("Command6");
    // One edit: the box, the text typed into it, and what the field and the user should see once
    // Return is pressed.
    struct Case {
        const char* box;
        QString typed;
        std::string stored;  // the field afterwards
        // Empty when the text is accepted and no message is expected.
        std::string message;
    };
    // The cases run in order on one window, so the refused ports rely on 6000 still being stored,
    // and the accepted 6001 comes last. For 70000 the steps 7, 70, 700 and 7000 are all valid
    // ports; only the fifth digit passes 65535. "-1.5e2" is a number and is stored exactly as
    // typed, not as -150.
    const Case cases[] = {
        {"txtPort", "6000x", "6000",
         "Port must be a whole number from 1 to 65535: \"6000x\" is not one, so Port stays "
         "\"6000\"."},
        // "7000" was stored on the way; the edit returns to the value from before it.
        {"txtPort", "70000", "6000",
         "Port must be a whole number from 1 to 65535: \"70000\" is not one, so Port stays "
         "\"6000\"."},
        {"txtPort", "-1", "6000",
         "Port must be a whole number from 1 to 65535: \"-1\" is not one, so Port stays "
         "\"6000\"."},
        {"txtPosY", "a", "0.0",
         "Puppet position Y must be a number: \"a\" is not one, so Puppet position Y stays "
         "\"0.0\"."},
        {"txtScaleZ", "2,5", "1.0",
         "Puppet scale Z must be a number: \"2,5\" is not one, so Puppet scale Z stays "
         "\"1.0\"."},
        {"txtOriZCam", "", "0.0",
         "Camera orientation Z must be a number: \"\" is not one, so Camera orientation Z stays "
         "\"0.0\"."},
        {"txtOrienX", "-1.5e2", "-1.5e2", ""},
        {"txtPort", "6001", "6001", ""},
    };
    // Reads the document anew on each call. A box missing from the map makes at() throw, so a case
    // for another box needs an entry here too.
    auto field = [this](const char* box) -> std::string {
        const clsSSF& doc = *window->Document();
        const std::map<std::string, std::string> fields = {
            {"txtPort", doc.Port()},
            {"txtPosY", doc.Puppets(0).PositionY},
            {"txtScaleZ", doc.Puppets(0).ScaleZ},
            {"txtOrienX", doc.Puppets(0).OrientationX},
            {"txtOriZCam", doc.Cameras(0).OrientationZ}};
        return fields.at(box);
    };
    for (const Case& c : cases) {
        ui.ClearRequests();
        Type(c.box, c.typed);
        QTest::keyClick(Find<QLineEdit>(c.box), Qt::Key_Return);
        // Lets events posted by the end of the edit run before the results are compared.
        QCoreApplication::processEvents();
        // The document and the box are checked separately, because a refused text has to disappear
        // from both.
        EXPECT_EQ(field(c.box), c.stored) << c.box << " " << c.typed.toStdString();
        EXPECT_EQ(Find<QLineEdit>(c.box)->text().toStdString(), c.stored) << c.box;
        EXPECT_EQ(ui.Messages(), c.message.empty() ? std::vector<std::string>{}
                                                   : std::vector<std::string>{c.message});
    }
    // After all cases the list line agrees with the fields: refused components show their defaults
    // and only the accepted orientation X differs.
    EXPECT_EQ(window->PuppetLine(0),
              QString("0").leftJustified(30) + "(0.0,0.0,0.0)   (1.0,1.0,1.0)   (-1.5e2,0.0,0.0)");
}

TEST(SsfListLines, LongTextsNeverRunIntoTheNextColumn) {
    // The window keeps references to both objects, so they are declared first and therefore
    // destroyed after it.
    clsScriptedModalUi ui;
    clsRecordingEditorSwitch editors;
    frmMainSSF window(ui, editors);
    Control<QAction>(&window, "menNewSSF")->trigger();
    Control<QPushButton>(&window, "Command1")->click();
    Control<QLineEdit>(&window, "txtPosX")->setText("123456789.123456");
    // The position text is 26 characters and runs from 30 to 56, past the scale start at 46. After
    // one blank the scale runs from 57 to 70, past the orientation start at 62, so it too is
    // followed by a single blank.
    const QString line = window.PuppetLine(0);
    // The position text runs past the scale column, and so the scale past the orientation
    // column: one blank keeps each from the next.
    EXPECT_EQ(line, QString("0").leftJustified(30) +
                        "(123456789.123456,0.0,0.0) (1.0,1.0,1.0) (0.0,0.0,0.0)");
    Control<QPushButton>(&window, "Command4")->click();
    // An overlong name is cut, unlike a position: 26 characters and a blank fill the 27-wide
    // column. The file is still empty and leaves 38 blanks, so the type stays at 65.
    Control<QLineEdit>(&window, "txtNameSound")->setText(QString(30, 'n'));
    EXPECT_EQ(window.SoundLine(0), QString(26, 'n') + " " + QString(38, ' ') + "sound");
}

// A field that ended exactly at its column once got a blank that pushed the next column right.
TEST(SsfListLines, AFieldThatExactlyFillsItsColumnIsFollowedDirectlyByTheNext) {
    clsScriptedModalUi ui;
    clsRecordingEditorSwitch editors;
    frmMainSSF window(ui, editors);
    Control<QAction>(&window, "menNewSSF")->trigger();
    // One puppet, one sound and one camera, each selected in its own list, so every box below
    // edits item 0 of its kind.
    Control<QPushButton>(&window, "Command1")->click();
    Control<QPushButton>(&window, "Command4")->click();
    Control<QPushButton>(&window, "Command6")->click();
    // Each case names the box to fill and the member function that builds the line it affects.
    struct Case {
        const char* box;
        QString text;
        QString (frmMainSSF::*line)(int) const;
        QString expected;
    };
    // Each text replaces the one before it in the same item, so only the box under test differs
    // from its defaults. In the 17-character position case the scale moves to 48 and ends at 61;
    // the blank after it is ordinary padding that brings the orientation back to 62. The
    // 39-character file ends at 66, so its type moves to 67.
    const Case cases[] = {
        // 16 characters of position from column 30: the scale starts at 46.
        {"txtPosX", "1.0000", &frmMainSSF::PuppetLine,
         QString("0").leftJustified(30) + "(1.0000,0.0,0.0)(1.0,1.0,1.0)   (0.0,0.0,0.0)"},
        // One more character runs past the column: one blank.
        {"txtPosX", "1.00000", &frmMainSSF::PuppetLine,
         QString("0").leftJustified(30) + "(1.00000,0.0,0.0) (1.0,1.0,1.0) (0.0,0.0,0.0)"},
        // A file of 38 characters from column 27 ends at 65, where the type starts.
        {"txtFileSound", QString(38, 'f'), &frmMainSSF::SoundLine,
         QString(27, ' ') + QString(38, 'f') + "sound"},
        {"txtFileSound", QString(39, 'f'), &frmMainSSF::SoundLine,
         QString(27, ' ') + QString(39, 'f') + " sound"},
        // 20 characters of camera position from column 42: the orientation starts at 62.
        {"txtPosXCam", "1.00000000", &frmMainSSF::CameraLine,
         QString(42, ' ') + "(1.00000000,0.0,0.0)(0.0,0.0,0.0)"},
    };
    for (const Case& c : cases) {
        // Setting the text from code also works on the read-only file box, since read-only stops
        // only the user's typing, and the change is stored like any other.
        Control<QLineEdit>(&window, c.box)->setText(c.text);
        EXPECT_EQ((window.*c.line)(0), c.expected) << c.box << " " << c.text.toStdString();
    }
}

TEST_F(SsfEditorTest, AChangedSceneIsMarkedAndClosingAsksFirst) {
    New();
    // A new scene does not count as changed until something is edited.
    EXPECT_FALSE(window->windowTitle().endsWith("*"));
    Type("txtNickname", "Stage left");
    // Pending events are run before the caption is read for its marker.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->windowTitle().endsWith("*"));
    // Cancel leaves the window open and the scene still changed, so the second close asks again
    // and needs its own answer.
    ui.AnswerQuestion(eUnsavedAnswer::Cancel);
    window->close();
    EXPECT_TRUE(window->isVisible());
    ui.AnswerQuestion(eUnsavedAnswer::Discard);
    window->close();
    EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace toblins
