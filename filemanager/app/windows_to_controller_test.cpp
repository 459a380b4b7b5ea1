// Files written through the file manager's windows are read by the controller's own readers with
// every record: a mapping and a scene are made in the real windows offscreen, saved, and read back
// with MappingInfo and SceneInfo.
#include "controller/files/mapping_info.h"
#include "controller/files/scene_info.h"
#include "filemanager/app/file_manager.h"
#include "filemanager/common/paths.h"
#include "filemanager/common/temp_folder_for_tests.h"
#include "filemanager/common/testing/scripted_modal_ui.h"
#include "filemanager/common/testing/window_test_support.h"
#include "filemanager/rgm/frm_main_rgm.h"
#include "filemanager/ssf/frm_main_ssf.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <string>

namespace toblins {
namespace {

using testing::clsScriptedModalUi;
using testing::Control;
using testing::TempFolder;

// Drives the real editors as a user would, then reads the saved files with the controller's
// classes, so that the file on disk links the two sides. MakeMapping() and MakeScene() queue their
// dialog answers in the order the clicks will ask for them; moving a step means moving its answer
// too.
class WindowsToControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearBaseFolder();
        folder.write("show/models/puppet.lta", testing::kPuppetModelLta);
        fileManager.Start();
    }

    template <typename T>
    static T* Find(QWidget* window, const char* name) {
        return Control<T>(window, name);
    }
    // Typed key by key rather than set: QLineEdit sends textEdited for key input but not for
    // setText() or clear(), so the window sees the edit as a user would make it.
    static void Type(QWidget* window, const char* box, const QString& text) {
        Find<QLineEdit>(window, box)->clear();
        QTest::keyClicks(Find<QLineEdit>(window, box), text);
    }

    // Makes show/dog.rgm in the RGM editor: two joints, two animations, texture and icon.
    void MakeMapping() {
        frmMainRGM& rgm = fileManager.RGMEditor();
        // Must be queued before the trigger, as the New dialog runs modally inside it.
        ui.AnswerDialog([this](QDialog& dialog) {
            Control<QLineEdit>(&dialog, "txtRGMName")->setText("Dog");
            Control<QLineEdit>(&dialog, "txtModel")
                ->setText(QString::fromStdString(folder.file("show/models/puppet.lta")));
            Control<QPushButton>(&dialog, "Command2")->click();
        });
        Find<QAction>(&rgm, "menNewRGM")->trigger();

        // Row 1 is the node Head. Marking Y gives the vector 0, 1, 0, and the upper limit is left
        // alone, which the test reads back as 90.
        Find<QListWidget>(&rgm, "lstNodes")->setCurrentRow(1);
        Find<QRadioButton>(&rgm, "chkRotate")->click();
        Find<QCheckBox>(&rgm, "chkY")->click();
        Type(&rgm, "txtMin", "-30.5");
        ui.AnswerText("Nod");
        Find<QPushButton>(&rgm, "Command1")->click();
        // Row 2 is the node arm. No lower limit is typed, so this joint takes the -30.5 still
        // standing in txtMin, while the Y mark is not carried over. The empty description is
        // stored as No Name.
        Find<QListWidget>(&rgm, "lstNodes")->setCurrentRow(2);
        Find<QRadioButton>(&rgm, "chkTranslate")->click();
        ui.AnswerText("");
        Find<QPushButton>(&rgm, "Command1")->click();
        // Edit the second joint after it was made (it started without the first one's Y): axes
        // and upper limit.
        Find<QListWidget>(&rgm, "lstJoints")->setCurrentRow(1);
        Find<QCheckBox>(&rgm, "chkZ")->click();
        Type(&rgm, "txtMax", "12");

        // Row 2 is added before row 0, so the file shows that animations keep the order of adding
        // (ids 2, 0) and are not sorted.
        Find<QListWidget>(&rgm, "lstAnims")->setCurrentRow(2);
        ui.AnswerText("Hello");
        Find<QPushButton>(&rgm, "Command2")->click();
        Find<QListWidget>(&rgm, "lstAnims")->setCurrentRow(0);
        ui.AnswerText("Rest");
        Find<QPushButton>(&rgm, "Command2")->click();

        ui.AnswerFile(folder.file("show/pics/dog.bmp"));
        Find<QPushButton>(&rgm, "Command4")->click();
        // Picked as Dog.dtx, the texture is read back as dog.dtx, in lower case and relative to
        // show/.
        ui.AnswerFile(folder.file("show/textures/Dog.dtx"));
        Find<QPushButton>(&rgm, "Command3")->click();
        ui.AnswerFile(folder.file("show/dog.rgm"));
        Find<QAction>(&rgm, "menSaveRGM")->trigger();
    }

    // Makes show/act1.ssf in the SSF editor: server, world, two puppets, two sounds, two cameras.
    void MakeScene() {
        // The puppets refer to show/dog.rgm, so the scene test runs MakeMapping() first.
        frmMainSSF& ssf = fileManager.SSFEditor();
        Find<QAction>(&ssf, "menNewSSF")->trigger();
        Type(&ssf, "txtNickname", "Stage PC");
        Type(&ssf, "txtServer", "10.0.0.7");
        Type(&ssf, "txtPort", "6001");
        // The world lies outside show/ and no such file is written. What is kept is its folder and
        // its name without the extension: ..\rez\worlds\Hall.
        ui.AnswerFile(folder.file("worlds/Hall.dat"));
        Find<QPushButton>(&ssf, "Command5")->click();

        // The boxes act on the puppet that Command1 has just added, so that click must come first
        // in each round. Of the scale, Y alone is changed, and X is read back as 1.
        for (const char* position : {"1.5", "-2"}) {
            Find<QPushButton>(&ssf, "Command1")->click();
            ui.AnswerFile(folder.file("show/dog.rgm"));
            Find<QPushButton>(&ssf, "Command3")->click();
            Type(&ssf, "txtPosX", position);
            Type(&ssf, "txtScaleY", "2.0");
            Type(&ssf, "txtOrienZ", "90");
        }
        Find<QPushButton>(&ssf, "Command4")->click();
        Type(&ssf, "txtNameSound", "Bell");
        ui.AnswerFile(folder.file("sounds/bell.wav"));
        Find<QPushButton>(&ssf, "Command2")->click();
        Find<QPushButton>(&ssf, "Command4")->click();
        Type(&ssf, "txtNameSound", "Greeting");
        ui.AnswerFile(folder.file("sounds/line12.wav"));
        Find<QPushButton>(&ssf, "Command2")->click();
        // Applies to the second sound, the current one; the bell is left as a plain sound and must
        // read back as kSound.
        Find<QRadioButton>(&ssf, "chkDialog")->click();

        Find<QPushButton>(&ssf, "Command6")->click();
        Type(&ssf, "txtCamera", "Wide");
        Type(&ssf, "txtPosZCam", "-10");
        Find<QPushButton>(&ssf, "Command6")->click();
        Type(&ssf, "txtCamera", "Close");
        Type(&ssf, "txtOriYCam", "45");
        auto* mainCamera = Find<QComboBox>(&ssf, "txtMainCamera");
        mainCamera->showPopup();
        mainCamera->hidePopup();
        // With the popup closed again, the keys go to the box itself. Two Down presses end on the
        // second camera, Close, which is stored as 1.
        QTest::keyClick(mainCamera, Qt::Key_Down);
        QTest::keyClick(mainCamera, Qt::Key_Down);

        ui.AnswerFile(folder.file("show/act1.ssf"));
        Find<QAction>(&ssf, "menSaveSSF")->trigger();
    }

    TempFolder folder;
    clsScriptedModalUi ui;
    // Declared after ui, to which the manager keeps a reference.
    clsFileManager fileManager{ui, [] {}};
};

TEST_F(WindowsToControllerTest, TheControllerReadsEveryRecordOfAMappingMadeInTheRgmEditor) {
    MakeMapping();
    // Checked before reading: a message or an unused answer means that a step in a window went
    // differently, which would make the record checks misleading.
    ASSERT_TRUE(ui.Messages().empty());
    ASSERT_TRUE(ui.AllAnswersUsed());

    gantrix::MappingInfo mapping(folder.file("show/dog.rgm"));
    ASSERT_TRUE(mapping.Read());
    gantrix::MappingHeader header;
    ASSERT_TRUE(mapping.GetHeader(header));
    EXPECT_STREQ(header.name, "Dog");
    EXPECT_STREQ(header.type, "model");
    // Picked as puppet.lta, the model is stored with the .ltb extension. The reader hands back the
    // separator as two backslashes, without reducing them to one.
    EXPECT_STREQ(header.model, "models\\\\puppet.ltb");
    EXPECT_STREQ(header.texture, "textures\\\\dog.dtx");
    EXPECT_STREQ(header.icon, "pics\\\\dog.bmp");

    ASSERT_EQ(mapping.NumJoints(), 2u);
    gantrix::JointInfo joint;
    ASSERT_TRUE(mapping.GetJoint(joint, 0));
    EXPECT_EQ(joint.id, 0);
    EXPECT_STREQ(joint.node, "Head");
    EXPECT_FLOAT_EQ(joint.min, -30.5f);
    EXPECT_FLOAT_EQ(joint.max, 90.0f);
    EXPECT_FLOAT_EQ(joint.vector.x, 0.0f);
    EXPECT_FLOAT_EQ(joint.vector.y, 1.0f);
    EXPECT_FLOAT_EQ(joint.vector.z, 0.0f);
    EXPECT_STREQ(joint.action, "rotate");
    EXPECT_STREQ(joint.desc, "Nod");
    ASSERT_TRUE(mapping.GetJoint(joint, 1));
    EXPECT_EQ(joint.id, 1);
    EXPECT_STREQ(joint.node, "arm");
    EXPECT_FLOAT_EQ(joint.min, -30.5f);
    EXPECT_FLOAT_EQ(joint.max, 12.0f);
    EXPECT_FLOAT_EQ(joint.vector.y, 0.0f);
    EXPECT_FLOAT_EQ(joint.vector.z, 1.0f);
    EXPECT_STREQ(joint.action, "translate");
    EXPECT_STREQ(joint.desc, "No Name");

    ASSERT_EQ(mapping.NumAnimations(), 2u);
    gantrix::AnimationInfo animation;
    ASSERT_TRUE(mapping.GetAnimation(animation, 0));
    // id is the row in the editor's animation list, while the index passed to GetAnimation() is
    // the place in the file.
    EXPECT_EQ(animation.id, 2);
    EXPECT_STREQ(animation.name, "Hello");
    ASSERT_TRUE(mapping.GetAnimation(animation, 1));
    EXPECT_EQ(animation.id, 0);
    EXPECT_STREQ(animation.name, "Rest");
}

TEST_F(WindowsToControllerTest, TheControllerReadsEveryRecordOfASceneMadeInTheSsfEditor) {
    MakeMapping();
    MakeScene();
    ASSERT_TRUE(ui.Messages().empty());
    ASSERT_TRUE(ui.AllAnswersUsed());

    gantrix::SceneInfo scene(folder.file("show/act1.ssf"));
    ASSERT_TRUE(scene.Read());
    gantrix::SceneHeader header;
    ASSERT_TRUE(scene.GetHeader(header));
    // The world has single backslashes, unlike the puppet and sound references checked below,
    // which have doubled ones.
    EXPECT_STREQ(header.world, "..\\rez\\worlds\\Hall");
    EXPECT_STREQ(header.maincamera, "1");
    EXPECT_STREQ(header.nickname, "Stage PC");
    EXPECT_STREQ(header.server, "10.0.0.7");
    EXPECT_EQ(header.port, 6001);

    ASSERT_EQ(scene.NumPuppets(), 2u);
    // The same order as the positions typed by MakeScene(), 1.5 and then -2, so index, id and
    // order of adding agree.
    const float positions[] = {1.5f, -2.0f};
    for (size_t i = 0; i < 2; ++i) {
        gantrix::PuppetInfo puppet;
        ASSERT_TRUE(scene.GetPuppet(puppet, i));
        EXPECT_EQ(puppet.id, static_cast<int16_t>(i));
        EXPECT_STREQ(puppet.rgm, "..\\\\rez\\\\dog.rgm");
        EXPECT_FLOAT_EQ(puppet.position.x, positions[i]);
        EXPECT_FLOAT_EQ(puppet.scale.x, 1.0f);
        EXPECT_FLOAT_EQ(puppet.scale.y, 2.0f);
        EXPECT_FLOAT_EQ(puppet.orientation.z, 90.0f);
    }

    ASSERT_EQ(scene.NumSounds(), 2u);
    gantrix::SoundInfo sound;
    ASSERT_TRUE(scene.GetSound(sound, 0));
    EXPECT_EQ(sound.id, 0);
    EXPECT_EQ(sound.kind, gantrix::SoundInfo::kSound);
    EXPECT_STREQ(sound.name, "Bell");
    EXPECT_STREQ(sound.file, "..\\\\rez\\\\sounds\\\\bell.wav");
    ASSERT_TRUE(scene.GetSound(sound, 1));
    EXPECT_EQ(sound.id, 1);
    EXPECT_EQ(sound.kind, gantrix::SoundInfo::kDialog);
    EXPECT_STREQ(sound.name, "Greeting");
    EXPECT_STREQ(sound.file, "..\\\\rez\\\\sounds\\\\line");

    ASSERT_EQ(scene.NumCameras(), 2u);
    gantrix::CameraInfo camera;
    ASSERT_TRUE(scene.GetCamera(camera, 0));
    EXPECT_EQ(camera.id, 0);
    EXPECT_STREQ(camera.name, "Wide");
    EXPECT_FLOAT_EQ(camera.position.z, -10.0f);
    ASSERT_TRUE(scene.GetCamera(camera, 1));
    // Close has the id 1, the value that maincamera holds above.
    EXPECT_EQ(camera.id, 1);
    EXPECT_STREQ(camera.name, "Close");
    EXPECT_FLOAT_EQ(camera.orientation.y, 45.0f);

    // The puppet's mapping, found the way the controller finds it (the file-name part of the
    // reference, in the scene's folder), is the one made above.
    gantrix::MappingInfo mapping(folder.file("show/dog.rgm"));
    ASSERT_TRUE(mapping.Read());
    EXPECT_EQ(mapping.NumJoints(), 2u);
}

}  // namespace
}  // namespace toblins
