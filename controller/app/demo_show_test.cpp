// The demo show in data/demo: every file loads in both programs (the controller's readers and the
// file manager's documents, model scan included), its stored paths lead to files that exist, and
// the controller opens its setting with the two links shown.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "controller/app/settings_commands.h"
#include "controller/app/show_test_support.h"
#include "controller/files/mapping_info.h"
#include "controller/files/scene_info.h"
#include "controller/files/settings_info.h"
#include "controller/files/settings_test_support.h"
#include "controller/mapping/paths.h"
#include "filemanager/common/model_scan.h"
#include "filemanager/common/paths.h"
#include "filemanager/rgd/rgd_document.h"
#include "filemanager/rgm/rgm_document.h"
#include "filemanager/ssf/ssf_document.h"

namespace gantrix {
namespace {

const std::string kDemo = GANTRIX_DEMO_FOLDER;

std::string demoFile(const std::string& name) {
    return kDemo + "/" + name;
}

bool isFile(const std::string& path) {
    return std::filesystem::is_regular_file(path);
}

// The base folder is set through free functions, so it outlives a fixture object. Clearing it both
// before and after each test keeps one test's folder from reaching the next, and the stored paths
// in the demo files are then resolved against the folder of stage.ssf.
class DemoShow : public ::testing::Test {
protected:
    void SetUp() override {
        toblins::ClearBaseFolder();
        toblins::SetBaseFolderFrom(demoFile("stage.ssf"));
    }
    void TearDown() override { toblins::ClearBaseFolder(); }
};

TEST_F(DemoShow, PuppetMappingsLoadInBothProgramsWithTheirModelAndIcon) {
    // Failures carry the mapping's name through the trace. A failed ASSERT leaves the whole test,
    // so tilly.rgm is checked only once toblin.rgm has loaded.
    for (const std::string name : {"toblin.rgm", "tilly.rgm"}) {
        SCOPED_TRACE(name);
        MappingInfo controllerView(demoFile(name));
        ASSERT_TRUE(controllerView.Read());
        MappingHeader header;
        controllerView.GetHeader(header);
        // The controller joins the stored icon to the setting's folder.
        const std::string icon = localPath(kDemo + "\\" + header.icon);
        ASSERT_TRUE(isFile(icon)) << icon;
        QImage picture;
        ASSERT_TRUE(picture.load(QString::fromStdString(icon), "BMP"));
        EXPECT_EQ(picture.size(), QSize(32, 32));

        toblins::clsRGM document;
        // The same file goes through the file manager's reader, and the name and counts must match
        // what the controller read.
        ASSERT_TRUE(document.Load(demoFile(name)));
        EXPECT_EQ(document.Name(), header.name);
        EXPECT_EQ(document.NumJoints(), static_cast<int>(controllerView.NumJoints()));
        EXPECT_EQ(document.NumAnimations(), static_cast<int>(controllerView.NumAnimations()));
        // The icon is found a second time by the file manager's own path rule, which depends on
        // the base folder from SetUp.
        EXPECT_TRUE(isFile(toblins::ResolveStoredPath(document.Icon())));

        // The RGM editor reads the model's text form beside the binary model's path.
        std::string modelText = document.Model();
        // Only the last character changes, so a path ending in "x.mdb" would become "x.mda".
        // back() needs a non-empty path.
        modelText.back() = 'a';
        toblins::clsModelScan scan;
        ASSERT_TRUE(scan.ScanModel(modelText)) << modelText;
        // begin() and end() come from two separate calls, so ModelNodes() has to return the same
        // container both times.
        const std::set<std::string> nodes(scan.ModelNodes().begin(), scan.ModelNodes().end());
        for (int i = 0; i < document.NumJoints(); ++i) {
            // EXPECT keeps the loop going, so one run names every joint whose node the model
            // lacks.
            EXPECT_TRUE(nodes.count(document.Joints(i).Node)) << document.Joints(i).Node;
        }
        for (int i = 0; i < document.NumAnimations(); ++i) {
            // The Id is text holding a zero-based index into the model's animations: with five of
            // them "4" passes and "5" fails. An Id that does not start with a number makes stoul
            // throw, which also fails the test.
            EXPECT_LT(std::stoul(document.Animations(i).Id), scan.ModelAnimations().size());
        }
    }
}

TEST_F(DemoShow, SceneAndPerformanceLoadInBothProgramsAndNameFilesThatExist) {
    SceneInfo scene(demoFile("stage.ssf"));
    ASSERT_TRUE(scene.Read());
    SceneHeader header;
    scene.GetHeader(header);
    EXPECT_EQ(std::string(header.server), "127.0.0.1");
    EXPECT_EQ(header.port, 6000);
    EXPECT_EQ(scene.NumPuppets(), 2u);
    EXPECT_EQ(scene.NumSounds(), 2u);
    EXPECT_EQ(scene.NumCameras(), 2u);

    toblins::clsSSF document;
    ASSERT_TRUE(document.Load(demoFile("stage.ssf")));
    // The loop below runs to this count and uses the same index in both readers, so it also checks
    // that they keep the puppets in the same order.
    ASSERT_EQ(document.NumPuppets(), 2);
    for (int i = 0; i < document.NumPuppets(); ++i) {
        PuppetInfo puppet;
        scene.GetPuppet(puppet, static_cast<size_t>(i));
        // Only the file names are compared, so the two readers may give the folder part
        // differently.
        EXPECT_EQ(toblins::FileNameOf(document.Puppets(i).RGM), fileNameOf(puppet.rgm));
        EXPECT_TRUE(isFile(demoFile(fileNameOf(puppet.rgm)))) << puppet.rgm;
    }
    EXPECT_EQ(document.Sounds(1).TypeSound, "dialog");

    toblins::clsRGD performance;
    ASSERT_TRUE(performance.Load(demoFile("show.rgd")));
    ASSERT_EQ(performance.NumScenes(), 1);
    // The performance has to lead to the scene file checked above, which ties show.rgd, stage.ssf
    // and the mappings into one chain.
    const std::string ssf = toblins::FileNameOf(performance.Scenes(0).SSF);
    EXPECT_EQ(ssf, "stage.ssf");
    EXPECT_FALSE(performance.Title().empty());
}

TEST_F(DemoShow, SettingAndTemplateLinkTheSpaceBarAndAJoystickAxis) {
    testing::ProgramSettings emptyTemplate(demoFile("empty.gxs"));
    ASSERT_TRUE(emptyTemplate.Read());
    EXPECT_EQ(emptyTemplate.NumPuppets(), 0);

    testing::ProgramSettings setting(demoFile("demo.gxs"));
    ASSERT_TRUE(setting.Read());
    EXPECT_TRUE(isFile(demoFile(setting.GetSceneFile())));
    MappingTable links;
    // The count rules out links beyond the two looked up below.
    EXPECT_EQ(setting.RestoreLinks(links), 2u);
    // These two links are the ones the next test sees in the window: the joystick axis on "Head
    // turn" and key 57 on "Wave hello".
    EXPECT_EQ(links.lookup(InputKey(kJoystickDevice, 0, 0)), TargetKey(0, 0, 0));
    EXPECT_EQ(links.lookup(InputKey(kKeyboardDevice, 0, 57)), TargetKey(2, 0, 1));
}

TEST_F(DemoShow, TheControllerOpensTheSettingWithItsLinksShown) {
    // Message boxes are recorded here instead of waiting for a user. It is declared before the
    // window so that it is destroyed after it.
    testing::ScriptedInteraction modals;
    MainWindow window(modals, testing::idleDevices());
    window.settingsCommands().openSettingFile(demoFile("demo.gxs"));
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(modals.boxes.empty()) << modals.boxes.front().toStdString();
    // Rows are addressed by their fixed position in the controller list, and a linked input shows
    // a leading star.
    EXPECT_EQ(window.controllerList().item(9)->text(), "*Joystick 0, X Axis");
    EXPECT_EQ(window.controllerList().item(59)->text(), "*Key - Space");
    EXPECT_EQ(testing::leafOf(window, "Head turn")->text(0).toStdString(),
              "Head turn - Joystick 0, X Axis");
    EXPECT_EQ(testing::leafOf(window, "Wave hello")->text(0).toStdString(),
              "Wave hello - Key - Space");
    EXPECT_EQ(window.modelMappings().modelIcon(0).size(), QSize(32, 32));
    EXPECT_EQ(window.modelMappings().modelIcon(1).size(), QSize(32, 32));
    EXPECT_EQ(window.serverBox().itemText(2), "Demo monitor");
    EXPECT_TRUE(window.sessionButton().isEnabled());
}

}  // namespace
}  // namespace gantrix
