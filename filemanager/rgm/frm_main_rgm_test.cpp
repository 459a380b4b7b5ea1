// The RGM editor driven through its real controls offscreen; the modal dialogs are answered by
// the scripted stand-in, which also keeps every text shown.
#include "filemanager/rgm/frm_main_rgm.h"

#include "filemanager/common/paths.h"
#include "filemanager/common/testing/editor_window_test.h"
#include "filemanager/common/testing/scripted_modal_ui.h"
#include "filemanager/common/testing/window_test_support.h"
#include "filemanager/common/window_helpers.h"
#include "filemanager/rgm/frm_new_rgm.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <filesystem>
#include <memory>

namespace toblins {
namespace {

using testing::Control;
using testing::EditorWindowTest;
using testing::ModalRequest;

// Copies the lines in display order, so that one comparison checks texts, order and count.
QStringList Lines(QListWidget* list) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i) {
        lines << list->item(i)->text();
    }
    return lines;
}

// Gives the tests an editor window, a scripted user interface and a small model on disk. The
// helpers queue their answers before they trigger a command, because a modal prompt is answered
// while that command is still running.
class RgmEditorTest : public EditorWindowTest<frmMainRGM> {
protected:
    // These are the names that BuildMenus gives to the Open and Save actions.
    RgmEditorTest() : EditorWindowTest("menOpenRGM", "menSaveRGM") {}

    void SetUp() override {
        // The model has the nodes root, Head and arm and the animations idle, walk and wave; the
        // row numbers used in the tests refer to these orders.
        folder.write("models/puppet.lta", testing::kPuppetModelLta);
        lta = folder.file("models/puppet.lta");
        EditorWindowTest::SetUp();
    }

    // Answers the next New dialog by typing the two texts and clicking OK.
    void AnswerNewDialog(const QString& name, const QString& model) {
        // The texts are captured by value, since the answer runs only when the dialog opens, after
        // this function has returned.
        ui.AnswerDialog([name, model](QDialog& dialog) {
            Control<QLineEdit>(&dialog, "txtRGMName")->setText(name);
            Control<QLineEdit>(&dialog, "txtModel")->setText(model);
            // In the New dialog Command2 is OK and Command3 is Cancel; the main window uses the
            // same names for other buttons.
            Control<QPushButton>(&dialog, "Command2")->click();
        });
    }

    // A new mapping "Dog" of the fixture model.
    void NewDog() {
        AnswerNewDialog("Dog", QString::fromStdString(lta));
        Trigger("menNewRGM");
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_NE(window->Document(), nullptr);
    }

    // Makes a joint of node `row` with the given action, answering the name prompt.
    void MakeJoint(int row, const char* action, const std::string& answer) {
        // The node comes first because choosing it clears ticks left over from an earlier joint. A
        // test that wants axes on a later joint therefore has to choose the node itself and tick
        // them before calling this.
        Find<QListWidget>("lstNodes")->setCurrentRow(row);
        Find<QRadioButton>(action)->click();
        // Queued before the click, since the name prompt opens inside it.
        ui.AnswerText(answer);
        Find<QPushButton>("Command1")->click();
    }

    // `row` counts in the model's list of animations, not in the list of enabled ones.
    void EnableAnimation(int row, const std::string& answer) {
        Find<QListWidget>("lstAnims")->setCurrentRow(row);
        ui.AnswerText(answer);
        Find<QPushButton>("Command2")->click();
    }

    // The path of the text model; the document is expected to hold the same path ending in 'b'.
    std::string lta;
};

TEST_F(RgmEditorTest, StartsWithoutDocumentAndTheDesignedControls) {
    EXPECT_EQ(window->windowTitle(), "Toblin Mapping Manager");
    EXPECT_EQ(window->Document(), nullptr);
    // One control of each kind stands for the group that SetDocumentControlsEnabled switches.
    EXPECT_FALSE(Find<QAction>("menSaveRGM")->isEnabled());
    EXPECT_FALSE(Find<QLineEdit>("txtTexture")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>("Command4")->isEnabled());
    EXPECT_EQ(Find<QLineEdit>("txtMin")->text(), "-90.0");
    EXPECT_EQ(Find<QLineEdit>("txtMax")->text(), "90.0");
    EXPECT_EQ(Find<QLineEdit>("txtMax")->maxLength(), 6);
    // Neither action is preset, so the user must choose one before a joint can be made.
    EXPECT_FALSE(Find<QRadioButton>("chkRotate")->isChecked());
    EXPECT_FALSE(Find<QRadioButton>("chkTranslate")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>("chkX")->isChecked());
    EXPECT_TRUE(Find<QLineEdit>("txtModel")->isReadOnly());
    EXPECT_EQ(Find<QPushButton>("Command1")->text(), "--->");
    EXPECT_EQ(Find<QAction>("menSFFEditor")->text(), "SFF Manager");
    EXPECT_EQ(Find<QAction>("menNewRGM")->text(), "&New Toblin Mapping");
    // The client area keeps the designed proportions (554 x 576 at 96 dpi).
    const QWidget* client = window->centralWidget();
    // The ratio is compared, not the pixels, because the size depends on the screen's resolution.
    // 554 / 576 is about 0.962, and the tolerance leaves room for rounding each side.
    EXPECT_NEAR(double(client->width()) / client->height(), 554.0 / 576.0, 0.01);
}

TEST_F(RgmEditorTest, NewScansTheModelAndShowsTheNewDocument) {
    NewDog();
    // A document that has no file yet shows this in place of a file name.
    EXPECT_EQ(window->windowTitle(), "Toblin Mapping Manager - <no name>");
    EXPECT_EQ(Lines(Find<QListWidget>("lstNodes")), QStringList({"root", "Head", "arm"}));
    EXPECT_EQ(Lines(Find<QListWidget>("lstAnims")), QStringList({"idle", "walk", "wave"}));
    // The user picks the .lta file, and the document must name the .ltb file beside it.
    const std::string model = lta.substr(0, lta.size() - 1) + "b";
    EXPECT_EQ(window->Document()->Name(), "Dog");
    EXPECT_EQ(window->Document()->Model(), model);
    EXPECT_EQ(window->LtaFile(), lta);
    EXPECT_EQ(Find<QLineEdit>("txtName")->text(), "Dog");
    EXPECT_EQ(Find<QLineEdit>("txtModel")->text().toStdString(), model);
    EXPECT_TRUE(Find<QAction>("menSaveRGM")->isEnabled());
    // A model with both nodes and animations must load without a message.
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(RgmEditorTest, NewDialogRefusesMissingTextsAndKeepsItsTextsOnlyAfterOk) {
    struct Case {
        QString name;
        QString model;
        std::string message;
        const char* focus;
    };
    const Case cases[] = {
        {"", "x.lta", "Please enter the name of the RGM", "txtRGMName"},
        {"Dog", "", "Please select the model for the RGM file", "txtModel"},
    };
    // Each round leaves one text empty and expects its message, the focus in the empty box and no
    // document.
    for (const Case& c : cases) {
        ui.ClearRequests();
        bool stayedOpen = false;
        QString focused;
        // Capturing by reference works because Trigger runs the answer before it returns, while
        // the locals still exist.
        ui.AnswerDialog([&](QDialog& dialog) {
            Control<QLineEdit>(&dialog, "txtRGMName")->setText(c.name);
            Control<QLineEdit>(&dialog, "txtModel")->setText(c.model);
            Control<QPushButton>(&dialog, "Command2")->click();
            // Read straight after OK, to show that the refusal did not end the dialog; Cancel then
            // ends it without a document.
            stayedOpen = dialog.isVisible();
            focused = dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString();
            Control<QPushButton>(&dialog, "Command3")->click();
        });
        Trigger("menNewRGM");
        EXPECT_EQ(ui.Messages(), std::vector<std::string>{c.message});
        EXPECT_TRUE(stayedOpen) << c.message;
        EXPECT_EQ(focused, c.focus);
        EXPECT_EQ(window->Document(), nullptr);
    }

    // OK keeps the texts for the next New; Cancel discards them.
    NewDog();
    // This New still finds "Dog", kept by the OK in NewDog, and then cancels. The cancel throws
    // the dialog away, so the next New finds an empty name.
    QString shownName;
    ui.AnswerDialog([&](QDialog& dialog) {
        shownName = Control<QLineEdit>(&dialog, "txtRGMName")->text();
        Control<QPushButton>(&dialog, "Command3")->click();
    });
    Trigger("menNewRGM");
    EXPECT_EQ(shownName, "Dog");
    ui.AnswerDialog([&](QDialog& dialog) {
        shownName = Control<QLineEdit>(&dialog, "txtRGMName")->text();
        // Closing the dialog has to count as a cancel: it never passes through OK, and the
        // document stays "Dog".
        dialog.close();
    });
    Trigger("menNewRGM");
    EXPECT_EQ(shownName, "");
    EXPECT_EQ(window->Document()->Name(), "Dog");
}

TEST_F(RgmEditorTest, NewDialogBrowseButtonFillsTheModelPath) {
    // The file answer is queued first, since the browse button asks for it while the New dialog is
    // still being answered.
    ui.AnswerFile(lta);
    ui.AnswerDialog([](QDialog& dialog) {
        Control<QLineEdit>(&dialog, "txtRGMName")->setText("Cat");
        Control<QPushButton>(&dialog, "Command1")->click();
        Control<QPushButton>(&dialog, "Command2")->click();
    });
    Trigger("menNewRGM");
    // Request 0 is the New dialog itself and request 1 the file dialog opened from it.
    ASSERT_EQ(ui.Requests().size(), 2u);
    EXPECT_EQ(ui.Requests()[1].kind, ModalRequest::Kind::OpenFile);
    EXPECT_EQ(ui.Requests()[1].filter, "LichTech Model Files (*.lta)|*.lta");
    EXPECT_EQ(ui.Requests()[1].initialName, "");
    ASSERT_NE(window->Document(), nullptr);
    EXPECT_EQ(window->Document()->Name(), "Cat");
    EXPECT_EQ(window->LtaFile(), lta);
}

TEST_F(RgmEditorTest, NewWithAnUnreadableModelKeepsThePreviousDocument) {
    NewDog();
    // Nothing is written under this name, so the scan fails after the dialog was accepted.
    const std::string missing = folder.file("models/missing.lta");
    AnswerNewDialog("Cat", QString::fromStdString(missing));
    Trigger("menNewRGM");
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Cannot open the model " + missing});
    // The document, the name box and the scanned model's path must all still be those of "Dog":
    // NewRGM changes its members only after a successful scan.
    EXPECT_EQ(window->Document()->Name(), "Dog");
    EXPECT_EQ(Find<QLineEdit>("txtName")->text(), "Dog");
    EXPECT_EQ(window->LtaFile(), lta);
}

TEST_F(RgmEditorTest, ModelWithoutAnimationsIsReportedAndLeavesTheNodeListAsItWas) {
    NewDog();
    // One node and no animations: the scan itself succeeds, so the document is accepted, and the
    // empty animation list is what gets reported.
    folder.write("models/still.lta",
                 "(lt-model-0 (on-load-cmds ((set-node-flags ((\"pole\" 0)))"
                 ")))");
    const std::string still = folder.file("models/still.lta");
    AnswerNewDialog("Pole", QString::fromStdString(still));
    Trigger("menNewRGM");
    EXPECT_EQ(ui.Messages(),
              std::vector<std::string>{
                  "Cannot open the model " + still +
                  ". Try opening the .lta file in ModelEdit and save it from there."});
    EXPECT_EQ(window->Document()->Name(), "Pole");
    EXPECT_EQ(Find<QListWidget>("lstAnims")->count(), 0);
    // The rows are still those of the model before, because FillModelLists returns at the empty
    // animation list before it reaches the nodes.
    EXPECT_EQ(Lines(Find<QListWidget>("lstNodes")), QStringList({"root", "Head", "arm"}));
}

TEST_F(RgmEditorTest, MakingAJointNeedsANodeAndAnAction) {
    NewDog();
    // No node selected: nothing happens, no prompt.
    Find<QRadioButton>("chkRotate")->click();
    Find<QPushButton>("Command1")->click();
    // A node but no action selected: neither.
    window.reset();
    // A new window is needed, because once Rotate has been clicked the exclusive group cannot go
    // back to having no action.
    window = std::make_unique<frmMainRGM>(ui, editors);
    NewDog();
    Find<QListWidget>("lstNodes")->setCurrentRow(1);
    Find<QPushButton>("Command1")->click();
    EXPECT_EQ(window->Document()->NumJoints(), 0);
    // The scripted interface is shared by both windows, so this covers both attempts: neither may
    // have reached the name prompt.
    for (const ModalRequest& request : ui.Requests()) {
        EXPECT_NE(request.kind, ModalRequest::Kind::AskText);
    }
}

TEST_F(RgmEditorTest, MakingAJointTakesTheControlsAndThePromptsAnswer) {
    NewDog();
    // No joint is selected, so these edits only prepare the controls. The ticks survive choosing
    // the first node, because they do not yet belong to a joint.
    Find<QLineEdit>("txtMin")->setText("-45");
    Find<QCheckBox>("chkX")->click();
    Find<QCheckBox>("chkZ")->click();
    MakeJoint(1, "chkRotate", "");
    // Choosing this node clears the X and Z ticks of the first joint, while the limits stay: the
    // second line shows "-" for the axes but -45 again for MIN.
    MakeJoint(2, "chkTranslate", "Left arm");

    // Request 0 was the New dialog, so the prompt for the first joint is request 1.
    const ModalRequest& prompt = ui.Requests()[1];
    EXPECT_EQ(prompt.kind, ModalRequest::Kind::AskText);
    EXPECT_EQ(prompt.text, "Name of the joint");
    EXPECT_EQ(prompt.preset, "rotate Head");
    EXPECT_EQ(ui.Requests().back().preset, "translate arm");

    ASSERT_EQ(window->Document()->NumJoints(), 2);
    const clsJoint& head = window->Document()->Joints(0);
    // MakeJoint sets no id; the document numbers the joint when it is added.
    EXPECT_EQ(head.Id, "0");
    EXPECT_EQ(head.Node, "Head");
    EXPECT_EQ(head.Action, "rotate");
    EXPECT_EQ(head.Min, "-45");
    EXPECT_EQ(head.Max, "90.0");
    EXPECT_EQ(head.VectorX, "1.0");
    EXPECT_EQ(head.VectorY, "0.0");
    EXPECT_EQ(head.VectorZ, "1.0");
    // The empty answer given above turns into the default name.
    EXPECT_EQ(head.Description, "No Name");
    EXPECT_EQ(window->Document()->Joints(1).Id, "1");
    EXPECT_EQ(window->Document()->Joints(1).Action, "translate");
    EXPECT_EQ(Lines(Find<QListWidget>("lstJoints")),
              QStringList(
                  {"No Name (Head) rotate XZ -45..90.0", "Left arm (arm) translate - -45..90.0"}));
}

// The Vector boxes show the selected joint, and a new joint starts with only the axes ticked for
// it, not those of the joint shown before; the joint lines follow every edit.
TEST_F(RgmEditorTest, TheVectorBoxesShowTheSelectedJointAndANewJointStartsWithItsOwn) {
    NewDog();
    Find<QCheckBox>("chkX")->click();
    Find<QCheckBox>("chkY")->click();
    MakeJoint(0, "chkRotate", "Base");
    // The node is chosen before X is ticked. Choosing it clears the X and Y left from "Base"; were
    // X still ticked, the click below would take it away.
    Find<QListWidget>("lstNodes")->setCurrentRow(1);
    Find<QCheckBox>("chkX")->click();
    MakeJoint(1, "chkRotate", "Nod");
    auto axes = [](const clsJoint& joint) {
        return joint.VectorX + " " + joint.VectorY + " " + joint.VectorZ;
    };
    EXPECT_EQ(axes(window->Document()->Joints(0)), "1.0 1.0 0.0");
    EXPECT_EQ(axes(window->Document()->Joints(1)), "1.0 0.0 0.0");

    auto* joints = Find<QListWidget>("lstJoints");
    joints->setCurrentRow(0);
    // Y is the axis that differs between the two joints, so it shows whether the boxes follow the
    // selection.
    EXPECT_TRUE(Find<QCheckBox>("chkY")->isChecked());
    joints->setCurrentRow(1);
    EXPECT_FALSE(Find<QCheckBox>("chkY")->isChecked());
    // These three edits go to "Nod", which already has X, and its line must follow each one;
    // "Base" must not change.
    Find<QCheckBox>("chkZ")->click();
    Find<QRadioButton>("chkTranslate")->click();
    Type("txtMax", "45");
    EXPECT_EQ(Lines(joints), QStringList({"Base (root) rotate XY -90.0..90.0",
                                          "Nod (Head) translate XZ -90.0..45"}));
}

TEST_F(RgmEditorTest, EnablingAnAnimationStoresItsModelIndexAndTheAnswerAsItIs) {
    NewDog();
    // The empty answer is kept as an empty name, so the line starts with the space before the
    // bracket.
    EnableAnimation(1, "");
    EnableAnimation(2, "Hello");
    EnableAnimation(1, "Stroll");  // the same animation may be enabled again
    EXPECT_EQ(ui.Requests()[1].text, "Name of the animation");
    EXPECT_EQ(ui.Requests()[1].preset, "walk");
    ASSERT_EQ(window->Document()->NumAnimations(), 3);
    EXPECT_EQ(window->Document()->Animations(0).Id, "1");
    EXPECT_EQ(window->Document()->Animations(0).Name, "");
    // The id is the animation's position in the model, not its position among the enabled ones.
    EXPECT_EQ(window->Document()->Animations(1).Id, "2");
    EXPECT_EQ(Lines(Find<QListWidget>("lstAnimations")),
              QStringList({" (walk)", "Hello (wave)", "Stroll (walk)"}));
}

TEST_F(RgmEditorTest, EditActionsLandInTheSelectedJointAndTheDocument) {
    NewDog();
    MakeJoint(0, "chkRotate", "Base");
    MakeJoint(1, "chkRotate", "Nod");
    auto* joints = Find<QListWidget>("lstJoints");
    auto* nodes = Find<QListWidget>("lstNodes");

    // With no joint selected, the limit boxes change no joint.
    Find<QLineEdit>("txtMax")->setText("30");
    // Making a joint does not select it, so the 30 typed above may not reach either of them.
    EXPECT_EQ(window->Document()->Joints(0).Max, "90.0");
    EXPECT_EQ(window->Document()->Joints(1).Max, "90.0");

    joints->setCurrentRow(1);
    // Selecting a joint has to release the node, or both lists would claim the controls.
    EXPECT_EQ(nodes->selectedItems().size(), 0);
    // The key lands at the end of "-90.0" and gives "-90.05", exactly the six characters allowed.
    QTest::keyClicks(Find<QLineEdit>("txtMin"), "5");
    Find<QLineEdit>("txtMax")->setText("12.5");
    Find<QRadioButton>("chkTranslate")->click();
    Find<QCheckBox>("chkY")->click();
    // The reference stays usable for the later checks because no joint is added or deleted from
    // here on.
    const clsJoint& nod = window->Document()->Joints(1);
    EXPECT_EQ(nod.Min, "-90.05");
    EXPECT_EQ(nod.Max, "12.5");
    EXPECT_EQ(nod.Action, "translate");
    EXPECT_EQ(nod.VectorY, "1.0");
    EXPECT_EQ(window->Document()->Joints(0).Min, "-90.0");

    // Selecting a node clears the joint selection; later edits change no joint.
    nodes->setCurrentRow(2);
    EXPECT_EQ(joints->selectedItems().size(), 0);
    // This tick is meant for the next joint. "Nod" was shown last, but it is no longer selected
    // and must keep its value.
    Find<QCheckBox>("chkY")->click();
    EXPECT_EQ(nod.VectorY, "1.0");

    // Selecting a joint shows it.
    joints->setCurrentRow(0);
    // "Base" and "Nod" differ in action, limits and Y axis, so going back and forth shows that
    // each control is refreshed.
    EXPECT_TRUE(Find<QRadioButton>("chkRotate")->isChecked());
    EXPECT_EQ(Find<QLineEdit>("txtMax")->text(), "90.0");
    EXPECT_FALSE(Find<QCheckBox>("chkY")->isChecked());
    joints->setCurrentRow(1);
    EXPECT_TRUE(Find<QRadioButton>("chkTranslate")->isChecked());
    EXPECT_EQ(Find<QLineEdit>("txtMin")->text(), "-90.05");
    EXPECT_TRUE(Find<QCheckBox>("chkY")->isChecked());

    // Texture and bitmap: typed and chosen paths go into the document.
    QTest::keyClicks(Find<QLineEdit>("txtTexture"), "t.dtx");
    // Every key press is stored at once; there is no separate step that applies the text.
    EXPECT_EQ(window->Document()->Texture(), "t.dtx");
    // The file does not have to exist: the chosen path is stored without opening it.
    ui.AnswerFile(folder.file("pics/dog.bmp"));
    Find<QPushButton>("Command4")->click();
    EXPECT_EQ(ui.Requests().back().filter, "Bitmap Files (*.bmp)|*.bmp");
    EXPECT_EQ(window->Document()->Icon(), folder.file("pics/dog.bmp"));
    ui.AnswerFile(folder.file("tex/dog.dtx"));
    Find<QPushButton>("Command3")->click();
    EXPECT_EQ(ui.Requests().back().filter, "Texture Files (*.dtx)|*.dtx");
    EXPECT_EQ(Find<QLineEdit>("txtTexture")->text().toStdString(), folder.file("tex/dog.dtx"));
    EXPECT_EQ(window->Document()->Texture(), folder.file("tex/dog.dtx"));
    ui.AnswerFile("");  // a cancelled dialog changes nothing
    Find<QPushButton>("Command3")->click();
    EXPECT_EQ(window->Document()->Texture(), folder.file("tex/dog.dtx"));

    // Typing in the name box is not stored.
    Find<QLineEdit>("txtName")->setText("Cat");
    EXPECT_EQ(window->Document()->Name(), "Dog");
}

TEST_F(RgmEditorTest, RenameAndDeleteActOnTheSelectedLineByMenuAndKey) {
    NewDog();
    MakeJoint(0, "chkRotate", "A");
    MakeJoint(1, "chkRotate", "B");
    MakeJoint(2, "chkTranslate", "C");
    EnableAnimation(0, "Rest");
    EnableAnimation(1, "Go");
    auto* joints = Find<QListWidget>("lstJoints");
    auto* animations = Find<QListWidget>("lstAnimations");

    // Without a selection the commands do nothing (no prompt is asked).
    Trigger("menRenameJoint");
    Trigger("menDeleteAnimation");
    // The scripted user has no answer queued for the rename above, and both animations must
    // survive the delete.
    EXPECT_EQ(window->Document()->NumAnimations(), 2);

    joints->setCurrentRow(1);
    ui.AnswerText("Bee");
    // Sent to the list itself, so that it passes through the editor's event filter.
    QTest::keyClick(joints, Qt::Key_F2);
    EXPECT_EQ(ui.Requests().back().preset, "B");
    EXPECT_EQ(window->Document()->Joints(1).Description, "Bee");
    EXPECT_EQ(joints->item(1)->text(), "Bee (Head) rotate - -90.0..90.0");
    ui.AnswerText("");  // an empty answer renames nothing
    Trigger("menRenameJoint");
    EXPECT_EQ(window->Document()->Joints(1).Description, "Bee");

    // Deleting the third joint selects and shows the second.
    joints->setCurrentRow(2);
    EXPECT_TRUE(Find<QRadioButton>("chkTranslate")->isChecked());
    QTest::keyClick(joints, Qt::Key_Delete);
    EXPECT_EQ(Lines(joints),
              QStringList({"A (root) rotate - -90.0..90.0", "Bee (Head) rotate - -90.0..90.0"}));
    // Row 2 is gone and the row before it is selected. The Rotate button below shows that the
    // joint was displayed too, since the deleted one had Translate.
    EXPECT_EQ(SelectedRow(joints), 1);
    EXPECT_TRUE(Find<QRadioButton>("chkRotate")->isChecked());
    // Deleting the first leaves nothing selected and renumbers the joint after it.
    joints->setCurrentRow(0);
    Trigger("menDeleteJoint");
    // There is no row before the first, so the selection ends at -1 although one joint is left.
    EXPECT_EQ(SelectedRow(joints), -1);
    ASSERT_EQ(window->Document()->NumJoints(), 1);
    // "Bee" had the id "1" until the joint before it was deleted.
    EXPECT_EQ(window->Document()->Joints(0).Id, "0");
    EXPECT_EQ(window->Document()->Joints(0).Description, "Bee");

    animations->setCurrentRow(1);
    ui.AnswerText("Run");
    QTest::keyClick(animations, Qt::Key_F2);
    EXPECT_EQ(ui.Requests().back().text, "Name of the animation");
    EXPECT_EQ(ui.Requests().back().preset, "Go");
    EXPECT_EQ(animations->item(1)->text(), "Run (walk)");
    ui.AnswerText("");
    Trigger("menRenameAnimation");
    EXPECT_EQ(window->Document()->Animations(1).Name, "Run");
    QTest::keyClick(animations, Qt::Key_Delete);
    EXPECT_EQ(Lines(animations), QStringList({"Rest (idle)"}));
    // The selection moves to the remaining line, so the menu command below can delete it without
    // another click.
    EXPECT_EQ(SelectedRow(animations), 0);
    Trigger("menDeleteAnimation");
    EXPECT_EQ(animations->count(), 0);
    EXPECT_EQ(window->Document()->NumAnimations(), 0);
}

TEST_F(RgmEditorTest, SaveWritesTheDocumentSetsTheBaseFolderOnceAndNamesTheWindow) {
    NewDog();
    MakeJoint(1, "chkRotate", "Nod");
    EnableAnimation(2, "Hello");
    const std::string path = folder.file("show/dog.rgm");
    // Saving does not create folders; the failing save further down relies on that.
    std::filesystem::create_directories(folder.file("show"));
    SaveAs(path);
    const ModalRequest& dialog = ui.Requests().back();
    EXPECT_EQ(dialog.kind, ModalRequest::Kind::SaveFile);
    EXPECT_EQ(dialog.filter, "Toblin Master Files (*.rgm)|*.rgm");
    // A new document has no file yet, so the dialog proposes nothing.
    EXPECT_EQ(dialog.initialName, "");
    EXPECT_EQ(dialog.defaultExtension, ".rgm");
    // There was no base folder, so this first save sets it to the folder of the chosen file.
    EXPECT_EQ(BaseFolder(), folder.file("show/"));
    EXPECT_EQ(window->FileName(), "dog.rgm");
    EXPECT_EQ(window->windowTitle(), "Toblin Mapping Manager - dog.rgm");

    clsRGM written;
    ASSERT_TRUE(written.Load(path));
    EXPECT_EQ(written.Name(), "Dog");
    // The model lies beside the show folder. Loading puts the base folder in front of the stored
    // path, so the file itself must hold "..\models\puppet.ltb", relative to show/.
    EXPECT_EQ(written.Model(), folder.file("show/") + "..\\models\\puppet.ltb");
    ASSERT_EQ(written.NumJoints(), 1);
    EXPECT_EQ(written.Joints(0).Node, "Head");
    ASSERT_EQ(written.NumAnimations(), 1);
    EXPECT_EQ(written.Animations(0).Id, "2");

    // A later save elsewhere keeps the base folder; the dialog starts at the saved file.
    std::filesystem::create_directories(folder.file("other"));
    SaveAs(folder.file("other/copy.rgm"));
    EXPECT_EQ(ui.Requests().back().initialName, path);
    // Only the first save sets the base folder. The file name and the caption follow the latest
    // save all the same.
    EXPECT_EQ(BaseFolder(), folder.file("show/"));
    EXPECT_EQ(window->windowTitle(), "Toblin Mapping Manager - copy.rgm");

    // A file that cannot be written is reported; name and caption stay.
    SaveAs(folder.file("no/such/folder/x.rgm"));
    // This is the only message of the whole test, so the two saves before it succeeded silently.
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Cannot save RGM file"});
    // The name changes only after a successful write, so the last good one stays.
    EXPECT_EQ(window->FileName(), "copy.rgm");
    EXPECT_EQ(window->windowTitle(), "Toblin Mapping Manager - copy.rgm");

    ui.AnswerFile("");  // cancelled
    Trigger("menSaveRGM");
    // Cancelling the dialog is no failure: there is no message, and the name stays.
    EXPECT_EQ(window->FileName(), "copy.rgm");
}

// Starts its tests as a program freshly launched beside an existing file: the fixture makes the
// file with one window and then replaces that window with another that has no document.
class RgmEditorOpenTest : public RgmEditorTest {
protected:
    // A saved mapping "show/dog.rgm" of the fixture model with one joint and the animation 2.
    void SetUp() override {
        RgmEditorTest::SetUp();
        std::filesystem::create_directories(folder.file("show"));
        NewDog();
        MakeJoint(1, "chkRotate", "Nod");
        EnableAnimation(2, "Hello");
        SaveAs(folder.file("show/dog.rgm"));
        // The base folder belongs to the process and not to the window, so the save above would
        // otherwise still determine where Open looks.
        ClearBaseFolder();
        window = std::make_unique<frmMainRGM>(ui, editors);
        window->show();
        // With the requests of the preparation dropped, request 0 in a test is its own first
        // dialog.
        ui.ClearRequests();
    }
};

TEST_F(RgmEditorOpenTest, OpenShowsTheMappingWithTheModelsNames) {
    Open(folder.file("show/dog.rgm"));
    EXPECT_EQ(ui.Requests()[0].filter, "Toblin Master Files (*.rgm)|*.rgm");
    EXPECT_TRUE(ui.Messages().empty());
    // Opening sets the base folder when there is none, just as a first save does.
    EXPECT_EQ(BaseFolder(), folder.file("show/"));
    EXPECT_EQ(window->windowTitle(), "Toblin Mapping Manager - dog.rgm");
    ASSERT_NE(window->Document(), nullptr);
    // The scan supplies this name: the file's id "2" is looked up in idle, walk, wave.
    EXPECT_EQ(window->Document()->Animations(0).Anim, "wave");
    EXPECT_EQ(Lines(Find<QListWidget>("lstAnimations")), QStringList({"Hello (wave)"}));
    EXPECT_EQ(Lines(Find<QListWidget>("lstJoints")),
              QStringList({"Nod (Head) rotate - -90.0..90.0"}));
    EXPECT_EQ(Lines(Find<QListWidget>("lstNodes")), QStringList({"root", "Head", "arm"}));
    // The scanned path keeps the stored backslashes; only the text in the box is converted.
    EXPECT_EQ(window->LtaFile(), folder.file("show/") + "..\\models\\puppet.lta");
    // The model path is shown as the file it names on this system, not with the stored
    // backslashes.
    EXPECT_EQ(Find<QLineEdit>("txtModel")->text().toStdString(),
              folder.file("show/") + "../models/puppet.ltb");
}

TEST_F(RgmEditorOpenTest, PathsAreShownAsTheFilesTheyNameAndSavedBackAsStored) {
    // Stored paths in lower case with backslashes; the texture's folder and file exist on disk
    // in another letter case.
    folder.write("show/Tex/Dog.dtx", "");
    // The file holds each backslash twice, while the paths read back at the end of the test have
    // single ones.
    folder.write("show/paths.rgm",
                 "<rgm name=\"Paths\" type=\"model\" model=\"..\\\\models\\\\puppet.ltb\" "
                 "texture=\"tex\\\\dog.dtx\" icon=\"..\\\\icons\\\\dog.bmp\"/>");
    // OpenRGM takes only a file name, so the folder has to be set beforehand when no dialog is
    // used.
    SetBaseFolderFrom(folder.file("show/paths.rgm"));
    ASSERT_TRUE(window->OpenRGM("paths.rgm"));
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_EQ(Find<QLineEdit>("txtModel")->text().toStdString(),
              folder.file("show/") + "../models/puppet.ltb");
    // The stored "tex\dog.dtx" is shown as "Tex/Dog.dtx", the spelling on disk. The icon below
    // does not exist there, so only its separators change.
    EXPECT_EQ(Find<QLineEdit>("txtTexture")->text().toStdString(), folder.file("show/Tex/Dog.dtx"));
    EXPECT_EQ(Find<QLineEdit>("txtBitmap")->text().toStdString(),
              folder.file("show/") + "../icons/dog.bmp");

    // Saved again, the file stores the same relative paths as before.
    SaveAs(folder.file("show/again.rgm"));
    clsRGM again;
    // Showing the document passed the converted paths back into it through the text handlers, so
    // this load is what proves that the file still holds the stored spelling, "tex\dog.dtx" and
    // not "Tex/Dog.dtx".
    ASSERT_TRUE(again.Load(folder.file("show/again.rgm")));
    EXPECT_EQ(again.Model(), folder.file("show/") + "..\\models\\puppet.ltb");
    EXPECT_EQ(again.Texture(), folder.file("show/") + "tex\\dog.dtx");
    EXPECT_EQ(again.Icon(), folder.file("show/") + "..\\icons\\dog.bmp");
}

TEST_F(RgmEditorOpenTest, OpenLooksInTheBaseFolderOnly) {
    std::filesystem::create_directories(folder.file("elsewhere"));
    // The copy gives the name cat.rgm a readable file in one folder while show/ has none, so
    // opening it succeeds only if the wrong folder is searched.
    std::filesystem::copy_file(folder.file("show/dog.rgm"), folder.file("elsewhere/cat.rgm"));
    Open(folder.file("show/dog.rgm"));
    // Chosen in another folder: the file of that name in the base folder is the one tried.
    Open(folder.file("elsewhere/cat.rgm"));
    // The message names the path that was tried, not the one that was chosen.
    EXPECT_EQ(ui.Messages(),
              std::vector<std::string>{"Cannot open the RGM file " + folder.file("show/cat.rgm")});
    EXPECT_EQ(window->windowTitle(), "Toblin Mapping Manager - dog.rgm");
    EXPECT_EQ(BaseFolder(), folder.file("show/"));
    // The failed attempt leaves the first document in the window.
    EXPECT_EQ(window->Document()->Joints(0).Description, "Nod");
}

TEST_F(RgmEditorOpenTest, AnAnimationIdBeyondTheModelIsRefusedAndTheWindowKeepsItsDocument) {
    Open(folder.file("show/dog.rgm"));
    const struct {
        const char* id;
        const char* description;
    } cases[] = {
        {"3", "The animation id 3 is beyond the model's 3 animations."},
        {"two", "The animation id \"two\" is not a number."},
    };
    for (const auto& c : cases) {
        ui.ClearRequests();
        folder.write(
            "show/bad.rgm",
            std::string("<rgm name=\"Bad\" type=\"model\" model=\"..\\\\models\\\\puppet.ltb\" "
                        "texture=\"\" icon=\"\"><animation id=\"") +
                c.id + "\" name=\"x\"/></rgm>");
        // The base folder is show/ from the Open above, so the bare name is enough.
        ASSERT_TRUE(window->OpenRGM("bad.rgm") == false);
        EXPECT_EQ(ui.Messages(),
                  std::vector<std::string>{
                      "Cannot open the RGM file " + folder.file("show/bad.rgm") + "\n" +
                      c.description + "\n" + "Please check that the model file has not changed"});
        // The document, the caption and the name box are checked separately, because a refusal
        // after a partial takeover could leave them in disagreement.
        EXPECT_EQ(window->Document()->Name(), "Dog");
        EXPECT_EQ(window->windowTitle(), "Toblin Mapping Manager - dog.rgm");
        EXPECT_EQ(Find<QLineEdit>("txtName")->text(), "Dog");
    }
}

TEST_F(RgmEditorOpenTest, AMissingModelStillOpensTheMappingWithEmptyAnimationNames) {
    Open(folder.file("show/dog.rgm"));
    // The mapping file stays intact; only the model it refers to is gone.
    std::filesystem::remove(lta);
    ui.ClearRequests();
    // A missing model is reported, but it is no reason to refuse the mapping.
    ASSERT_TRUE(window->OpenRGM("dog.rgm"));
    const std::string missing = folder.file("show/") + "../models/puppet.lta";
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Cannot open the model " + missing});
    // The file stores just the id and the user's name, so the brackets stay empty without the
    // model.
    EXPECT_EQ(Lines(Find<QListWidget>("lstAnimations")), QStringList({"Hello ()"}));
    EXPECT_EQ(Lines(Find<QListWidget>("lstJoints")),
              QStringList({"Nod (Head) rotate - -90.0..90.0"}));
    // The previous model's names are not offered for this one.
    EXPECT_EQ(Find<QListWidget>("lstNodes")->count(), 0);
    EXPECT_EQ(window->windowTitle(), "Toblin Mapping Manager - dog.rgm");
}

TEST_F(RgmEditorOpenTest, ShowingAJointFromAFileDoesNotRewriteIt) {
    // The values are chosen so that writing the shown state back would alter them: an action that
    // neither button stands for, and a vector with a fraction, a text and an exponent.
    folder.write("show/odd.rgm",
                 "<rgm name=\"Odd\" model=\"..\\\\models\\\\puppet.ltb\">"
                 "<joint id=\"5\" node=\"arm\" min=\"-1\" max=\"1\" vector=\"0.5,x,-2e1\" "
                 "action=\"spin\" desc=\"Odd\"/></rgm>");
    SetBaseFolderFrom(folder.file("show/odd.rgm"));
    ASSERT_TRUE(window->OpenRGM("odd.rgm"));
    Find<QListWidget>("lstJoints")->setCurrentRow(0);
    // Whatever is not "rotate" is displayed as Translate.
    EXPECT_TRUE(Find<QRadioButton>("chkTranslate")->isChecked());
    // 0.5 and -2e1, which is -20, are not zero and tick their boxes; "x" has no leading number and
    // counts as 0.
    EXPECT_TRUE(Find<QCheckBox>("chkX")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>("chkY")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>("chkZ")->isChecked());
    const clsJoint& joint = window->Document()->Joints(0);
    // Setting the buttons from code writes nothing, so "spin" and "0.5" have not become
    // "translate" and "1.0".
    EXPECT_EQ(joint.Action, "spin");
    EXPECT_EQ(joint.VectorX, "0.5");
    // The id from the file is kept, although the joint is the first one in the document.
    EXPECT_EQ(joint.Id, "5");
}

// Limits are read by the controller as numbers: "MAX" = "abc" was once stored and saved.
TEST_F(RgmEditorTest, LimitsThatAreNotNumbersAreRefusedAndTheStoredValueKept) {
    NewDog();
    MakeJoint(1, "chkRotate", "Nod");
    Find<QListWidget>("lstJoints")->setCurrentRow(0);
    const clsJoint& nod = window->Document()->Joints(0);
    struct Case {
        const char* box;
        QString typed;
        std::string stored;  // what the joint holds afterwards
        std::string message;
    };
    const Case cases[] = {
        {"txtMax", "abc", "90.0",
         "MAX must be a number: \"abc\" is not one, so MAX stays \"90.0\"."},
        // The numbers typed on the way ("3", "30") were stored; the edit returns to the value
        // from before it.
        {"txtMax", "30abc", "90.0",
         "MAX must be a number: \"30abc\" is not one, so MAX stays \"90.0\"."},
        {"txtMin", "-", "-90.0", "MIN must be a number: \"-\" is not one, so MIN stays \"-90.0\"."},
        {"txtMin", "1 ", "-90.0",
         "MIN must be a number: \"1 \" is not one, so MIN stays \"-90.0\"."},
        {"txtMin", "-45.5", "-45.5", ""},
        {"txtMax", "1e2", "1e2", ""},
    };
    // All rounds use the same joint in turn, so a value accepted in one is the starting point of
    // the next: after the last two MIN is "-45.5" and MAX is "1e2".
    for (const Case& c : cases) {
        ui.ClearRequests();
        Type(c.box, c.typed);
        // Typing alone does not bring the message; Return ends the edit and makes the number box
        // judge the text.
        QTest::keyClick(Find<QLineEdit>(c.box), Qt::Key_Return);
        // Handles events still waiting, so that the checks see the finished result.
        QCoreApplication::processEvents();
        const std::string& held = std::string(c.box) == "txtMax" ? nod.Max : nod.Min;
        // The joint and the box are compared with the same text, since a refused entry must leave
        // neither of them changed.
        EXPECT_EQ(held, c.stored) << c.typed.toStdString();
        EXPECT_EQ(Find<QLineEdit>(c.box)->text().toStdString(), c.stored) << c.typed.toStdString();
        EXPECT_EQ(ui.Messages(), c.message.empty() ? std::vector<std::string>{}
                                                   : std::vector<std::string>{c.message});
    }

    // Without a joint selected, the kept text is what the next joint gets.
    Find<QListWidget>("lstNodes")->setCurrentRow(0);
    ui.ClearRequests();
    Type("txtMin", "low");
    QTest::keyClick(Find<QLineEdit>("txtMin"), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(ui.Messages().size(), 1u);
    MakeJoint(2, "chkRotate", "Arm");
    // "low" was refused, so the joint gets the last accepted MIN, which came from editing the
    // other joint.
    EXPECT_EQ(window->Document()->Joints(1).Min, "-45.5");
    SaveAs(folder.file("nod.rgm"));
    // The refused texts must not have reached the file either, whichever way they might have been
    // stored.
    EXPECT_EQ(folder.read("nod.rgm").find("abc"), std::string::npos);
    EXPECT_EQ(folder.read("nod.rgm").find("low"), std::string::npos);
}

// A stored limit longer than six characters was cut when shown, and the cut text stored.
TEST_F(RgmEditorOpenTest, LongStoredLimitsAreShownWholeAndOnlyTypingIsLimited) {
    // The first joint has a limit of nine characters and the second one of two, so switching
    // between them tests the length limit in both directions.
    folder.write(
        "show/fine.rgm",
        "<rgm name=\"Fine\" model=\"..\\\\models\\\\puppet.ltb\">"
        "<joint id=\"0\" node=\"arm\" min=\"-90.00001\" max=\"45.125\" vector=\"1.0,0.0,0.0\" "
        "action=\"rotate\" desc=\"Fine\"/>"
        "<joint id=\"1\" node=\"Head\" min=\"-1\" max=\"1\" vector=\"1.0,0.0,0.0\" "
        "action=\"rotate\" desc=\"Short\"/></rgm>");
    SetBaseFolderFrom(folder.file("show/fine.rgm"));
    ASSERT_TRUE(window->OpenRGM("fine.rgm"));
    auto* joints = Find<QListWidget>("lstJoints");
    auto* min = Find<QLineEdit>("txtMin");
    joints->setCurrentRow(0);
    EXPECT_EQ(min->text(), "-90.00001");
    const clsJoint& fine = window->Document()->Joints(0);
    // Showing the limit must not have shortened the stored one.
    EXPECT_EQ(fine.Min, "-90.00001");
    // Editing the shown text keeps it whole: one character off the end and one typed back.
    min->setFocus();
    min->end(false);
    QTest::keyClick(min, Qt::Key_Backspace);
    QTest::keyClicks(min, "2");
    // Backspace leaves eight characters and the typed one makes nine again, which works only if
    // the box currently accepts more than six.
    EXPECT_EQ(fine.Min, "-90.00002");

    // A short limit is shown; then typing stops at six characters again.
    joints->setCurrentRow(1);
    EXPECT_EQ(min->text(), "-1");
    // Six characters of this fit, so typing ends at "-12.34".
    Type("txtMin", "-12.34567");
    EXPECT_EQ(min->text(), "-12.34");
    EXPECT_EQ(window->Document()->Joints(1).Min, "-12.34");
    joints->setCurrentRow(0);
    // The limit edited earlier is still shown whole after the box had gone back to six characters.
    EXPECT_EQ(min->text(), "-90.00002");
}

// The dialog's labels were sized for the design font and clipped ("Nam") with a wider one.
TEST_F(RgmEditorTest, NewDialogLabelsShowTheirWholeTextsWithAWiderFont) {
    // The font belongs to the whole application, so it is put back at the end for the tests that
    // follow.
    const QFont saved = QApplication::font();
    QFont wide(QStringLiteral("DejaVu Sans"));
    wide.setPixelSize(15);
    QApplication::setFont(wide);
    // The window is built again because its controls must be laid out with the wider font in
    // force.
    window = std::make_unique<frmMainRGM>(ui, editors);
    window->show();
    std::vector<std::string> clipped;
    ui.AnswerDialog([&](QDialog& dialog) {
        for (QWidget* root :
             {static_cast<QWidget*>(&dialog), static_cast<QWidget*>(window.get())}) {
            for (const QLabel* label : root->findChildren<QLabel*>()) {
                // The size hint is the room the text needs in the current font; a label smaller
                // than that cuts it off.
                const QSize needed = label->sizeHint();
                if (label->width() < needed.width() || label->height() < needed.height()) {
                    // The texts are collected so that a failure names each clipped label and not
                    // just the first.
                    clipped.push_back(label->text().toStdString());
                }
            }
        }
        Control<QPushButton>(&dialog, "Command3")->click();
    });
    // The check runs inside this call, while the dialog is open and before the font is put back.
    Trigger("menNewRGM");
    QApplication::setFont(saved);
    EXPECT_EQ(clipped, std::vector<std::string>{});
}

TEST(RgmLeadingNumber, TakesTheLeadingNumberOfAText) {
    const struct {
        const char* text;
        double value;
    } cases[] = {{"1.0", 1.0}, {"0.0", 0.0}, {"-0.5abc", -0.5}, {"x1", 0.0}, {"", 0.0},
                 {" 2", 2.0},  {".5", 0.5},  {"1e2", 100.0},    {"0", 0.0},  {"+3,4", 3.0}};
    // LeadingNumber needs no window, so this is a plain table: "-0.5abc" stops at the letters,
    // "+3,4" stops at the comma and gives 3, and a text that starts with no number gives 0.
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.value) << c.text;
    }
}

TEST_F(RgmEditorTest, ToolsAndExitGoThroughTheEditorSwitch) {
    Trigger("menSFFEditor");
    Trigger("menRGDEditor");
    Trigger("menExit");
    EXPECT_EQ(editors.calls,
              std::vector<std::string>({"ShowSSFEditor", "ShowRGDEditor", "ExitAll"}));
}

}  // namespace
}  // namespace toblins
