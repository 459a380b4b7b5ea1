/*
 * Runs the mapping tree inside a real MainWindow: a test writes small scene, puppet and picture
 * files into a temporary folder, builds a scene from them and compares the tree, part table,
 * slots, icons and server list with what the files say. The free functions make the XML text and
 * the bitmaps, and the fixture joins them to the window. Texts of message boxes collect in
 * `modals.boxes`, so a test with several cases clears it before each one. The fixture is new for
 * each test, so leftovers from an earlier build can matter just where one test builds several
 * scenes.
 */
#include "controller/app/model_mappings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <map>
#include <tuple>

#include "controller/app/app_test_support.h"
#include "controller/app/main_window.h"
#include "controller/app/picture_control.h"
#include "controller/app/session_controls.h"
#include "controller/mapping/paths.h"
#include "controller/mapping/target_numbering.h"

namespace gantrix {
namespace {

using testing::named;
using testing::ScriptedInteraction;
using testing::TempFolder;
using testing::treeText;

// The arguments go into the attributes unescaped, so they must not hold quotes, ampersands or
// angle brackets. `items` is raw markup, normally joined joint() and animation() texts, and may be
// empty.
std::string rgm(const std::string& name, const std::string& icon, const std::string& items) {
    return "<?xml version=\"1.0\"?>\n<rgm name=\"" + name +
           "\" type=\"puppet\" model=\"m.ltb\" texture=\"t.dtx\" icon=\"" + icon + "\">" + items +
           "</rgm>\n";
}

// `node` ends up as the text of the group entry, `desc` as the text of the leaf and `id` as the
// part's joint number. The limits and the vector are fixed because the tests here don't look at
// them.
std::string joint(int id, const std::string& node, const std::string& action,
                  const std::string& desc) {
    return "<joint id=\"" + std::to_string(id) + "\" node=\"" + node +
           "\" min=\"-90\" max=\"90\" vector=\"1.0,0.0,1.0\" action=\"" + action + "\" desc=\"" +
           desc + "\"/>";
}

// The id is stored in the joint field of the part: "Walk" with id 5 is expected as (2, 0, 5).
std::string animation(int id, const std::string& name) {
    return "<animation id=\"" + std::to_string(id) + "\" name=\"" + name + "\"/>";
}

// The id does not become the part's object number, which counts puppets in scene order; tests pass
// unrelated ids such as 7 or 100 to show this.
std::string puppet(int id, const std::string& rgmPath) {
    return "<puppet id=\"" + std::to_string(id) + "\" rgm=\"" + rgmPath +
           "\" position=\"0,0,0\" scale=\"1,1,1\" orientation=\"0,0,0\"/>";
}

// The port is text so that a test can pass one that does not fit, such as "99999" or "-1". The
// nickname "Stage" is the row the server box shows for this scene.
std::string scene(const std::string& items, const std::string& server = "10.1.1.1",
                  const std::string& port = "6100") {
    return "<?xml version=\"1.0\"?>\n<scene world=\"w.dat\" maincamera=\"Main\" nickname=\"Stage\" "
           "server=\"" +
           server + "\" port=\"" + port + "\">" + items + "</scene>\n";
}

// Must return void, because ASSERT_TRUE leaves the function with a plain return; a failed save
// marks the test as failed but the caller carries on. The 8 by 6 size lets a test tell a loaded
// picture from the 60 by 60 placeholder.
void writeBmp(const std::string& path, QColor colour) {
    // QImage::save does not create folders, so a path such as icons/dog.bmp needs its folder made
    // first.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "BMP"));
}

class ModelMappingsTest : public ::testing::Test {
protected:
    ModelMappings& mappings() { return window.modelMappings(); }

    // Builds the scene file `name` of the show folder, as New does after choosing it.
    void build(const std::string& name) {
        // buildScene expects an empty tree and part table, so clearing comes first; this also lets
        // one test build several scenes in turn.
        mappings().clearTree();
        mappings().setWorkFolder(show.path());
        mappings().buildScene(show.file(name));
    }

    // Every part as "top/group/label" -> (action, object, joint).
    std::map<std::string, std::tuple<int, int, int>> parts() {
        // Two parts with the same path overwrite each other here, so this suits scenes whose paths
        // differ. The test with eleven equal puppets walks the part table itself for that reason.
        std::map<std::string, std::tuple<int, int, int>> result;
        for (const auto& [item, part] : mappings().partTable()) {
            // The table is keyed by the address of the leaf, so the key is cast back to reach the
            // item's text and its parents.
            auto* leaf = static_cast<const QTreeWidgetItem*>(item);
            // The group stored with a part has to be the leaf's own parent, and a part of a fresh
            // build has controller 0. Checking this here covers each part of each test that calls
            // parts().
            EXPECT_EQ(static_cast<const void*>(leaf->parent()), part.group) << part.label;
            EXPECT_EQ(part.controller, 0);
            EXPECT_EQ(leaf->text(0).toStdString(), part.label);
            // Relies on each part lying exactly at the third level; a leaf placed higher would
            // have no grandparent to read.
            const std::string path = leaf->parent()->parent()->text(0).toStdString() + "/" +
                                     leaf->parent()->text(0).toStdString() + "/" + part.label;
            result[path] = {part.action, part.object, part.joint};
        }
        return result;
    }

    // Rows come back in box order, so a comparison checks the order of the servers as well as
    // their names.
    std::vector<std::string> serverRows() {
        std::vector<std::string> rows;
        for (int i = 0; i < window.serverBox().count(); ++i) {
            rows.push_back(window.serverBox().itemText(i).toStdString());
        }
        return rows;
    }

    TempFolder show;
    ScriptedInteraction modals;
    // Declared after `modals` because it is constructed with it: members are built in this order
    // and destroyed in reverse, so `modals` outlives the window.
    MainWindow window{modals};
};

TEST_F(ModelMappingsTest, SceneBuildsTheThreeLevelTreeWithItsTargetNumbers) {
    // The dog's joints run through the nodes A, A, B, A; the SSF names the RGMs with a folder of
    // another machine, which is ignored.
    show.write(
        "dog.rgm",
        rgm("Dog", "icons\\\\dog.bmp",
            joint(0, "A", "rotate", "Tail wag") + joint(1, "A", "translate", "Ear") +
                joint(2, "B", "change-light-radius", "Jaw") + joint(3, "A", "Rotate", "Neck") +
                animation(5, "Walk") + animation(2, "Bark")));
    show.write("cat.rgm", rgm("Cat", "icons\\\\cat.bmp", joint(0, "Head", "rotate", "Nod")));
    writeBmp(show.file("icons/dog.bmp"), Qt::red);
    // "Dog.rgm" has to find dog.rgm, so case is ignored as well as the folder. The dog comes
    // before the cat, against both their ids (7 and 3) and the alphabet, so the object numbers 0
    // and 1 can come from neither.
    show.write("show.ssf",
               scene(puppet(7, "C:\\\\Show\\\\Dog.rgm") + puppet(3, "C:\\\\Show\\\\cat.rgm") +
                     "<sound id=\"4\" type=\"sound\" name=\"Bark\" file=\"b.wav\"/>"
                     "<sound id=\"2\" type=\"dialog\" name=\"Applause\" file=\"a.wav\"/>"
                     "<camera id=\"3\" name=\"Wide\" position=\"0,0,0\" orientation=\"0,0,0\"/>"
                     "<camera id=\"1\" name=\"Close\" position=\"0,0,0\" orientation=\"0,0,0\"/>"));
    build("show.ssf");

    EXPECT_TRUE(modals.boxes.empty());
    // Braces hold the children of an entry. A group is one run of joints with the same node:
    // joints 0 and 1 share the first A, B interrupts, and joint 3 opens a second A. Puppets are
    // sorted among themselves, while the scene-wide entries follow them in a fixed order that is
    // not alphabetical.
    EXPECT_EQ(treeText(window.partTree()),
              "Cat{Head{Nod}} | "
              "Dog{A{Ear,Tail wag},A{Neck},Animations{Bark,Walk},B{Jaw}} | "
              "Sounds{Sounds{Applause,Bark}} | "
              "Camera views{Camera views{Close,Wide}} | "
              "Scene{Scene{Change of scene}} | "
              "Camera{Rotation{Roll,Rotate,Rotate up/down},"
              "Translation{Backward,Down,Forward,Left,Right,Up}}");

    // Each value is (action, object, joint). For joints and animations the object is the puppet's
    // place in the scene and the joint is the id from the RGM; for sounds and camera views the
    // object is the id from the scene file. For camera moves the object is 0 for rotation and 1
    // for translation, and the joint tells the moves apart.
    const std::map<std::string, std::tuple<int, int, int>> expected = {
        {"Dog/A/Tail wag", {0, 0, 0}},
        {"Dog/A/Ear", {1, 0, 1}},
        {"Dog/B/Jaw", {3, 0, 2}},
        {"Dog/A/Neck", {0, 0, 3}},  // "Rotate" with a capital is no known action: rotation
        {"Dog/Animations/Walk", {2, 0, 5}},
        {"Dog/Animations/Bark", {2, 0, 2}},
        {"Cat/Head/Nod", {0, 1, 0}},  // the second puppet is object 1 whatever its id says
        {"Sounds/Sounds/Bark", {5, 4, 0}},
        {"Sounds/Sounds/Applause", {5, 2, 0}},
        {"Camera views/Camera views/Wide", {6, 3, 0}},
        {"Camera views/Camera views/Close", {6, 1, 0}},
        {"Scene/Scene/Change of scene", {4, 0, 0}},
        {"Camera/Rotation/Rotate", {7, 0, 0}},
        {"Camera/Rotation/Roll", {7, 0, 1}},
        {"Camera/Rotation/Rotate up/down", {7, 0, 2}},
        {"Camera/Translation/Forward", {7, 1, 0}},
        {"Camera/Translation/Backward", {7, 1, 1}},
        {"Camera/Translation/Up", {7, 1, 2}},
        {"Camera/Translation/Down", {7, 1, 3}},
        {"Camera/Translation/Left", {7, 1, 4}},
        {"Camera/Translation/Right", {7, 1, 5}},
    };
    EXPECT_EQ(parts(), expected);

    // Slots: the puppets in scene order, then the last scene-wide entry in the slot after them.
    EXPECT_EQ(mappings().topLevelSlot(0)->text(0), "Dog");
    EXPECT_EQ(mappings().topLevelSlot(1)->text(0), "Cat");
    EXPECT_EQ(mappings().topLevelSlot(2)->text(0), "Camera");
    for (int slot = 3; slot < ModelMappings::kSlots; ++slot) {
        EXPECT_EQ(mappings().topLevelSlot(slot), nullptr);
    }

    // The dog's icon loaded (the cat's is missing: its slot stays empty); both controls shown.
    EXPECT_EQ(mappings().modelIcon(0).size(), QSize(8, 6));
    EXPECT_EQ(mappings().modelIcon(0).pixelColor(2, 2), QColor(Qt::red));
    // cat.bmp was never written, yet no box was shown above: a missing icon is passed over
    // silently.
    EXPECT_TRUE(mappings().modelIcon(1).isNull());
    EXPECT_EQ(named<PictureControl>(window, QStringLiteral("modelIcon%1").arg(0)).picture(),
              mappings().modelIcon(0));
    EXPECT_EQ(named<PictureControl>(window, QStringLiteral("modelIcon%1").arg(1)).picture().size(),
              QSize(60, 60));  // the placeholder
    EXPECT_FALSE(named<PictureControl>(window, QStringLiteral("modelIcon%1").arg(0)).isHidden());
    EXPECT_FALSE(named<PictureControl>(window, QStringLiteral("modelIcon%1").arg(1)).isHidden());
    EXPECT_TRUE(named<PictureControl>(window, QStringLiteral("modelIcon%1").arg(2)).isHidden());
    // Three levels up from icons/dog.bmp in the show folder lead past icons and the show folder to
    // its parent, so loading the dog's icon sets this value.
    EXPECT_EQ(mappings().baseFolder(), folderOf(show.path()) + "/");
    EXPECT_EQ(mappings().sceneFileName(), "show.ssf");

    EXPECT_EQ(serverRows(), (std::vector<std::string>{"Other...", "This Computer", "Stage"}));
    // Refilling the list leaves no row selected.
    EXPECT_EQ(window.serverBox().currentIndex(), -1);
    // Servers are numbered like the rows of the box: 0 is "Other...", 1 is "This Computer", and
    // the scene's own server comes next as 2.
    const ServerRecord* sceneServer = window.sessionControls().servers().find(2);
    ASSERT_NE(sceneServer, nullptr);
    EXPECT_EQ(*sceneServer, (ServerRecord{"10.1.1.1", 6100, "Stage"}));
}

// "A" and "a" are equal for sorting but still different nodes, so they form two groups, with "A"
// first because its joint came first. In the same way "Zeta" (joint 2) stays ahead of "zeta"
// (joint 3), while "alpha" moves in front of both although it was added last.
TEST_F(ModelMappingsTest, SiblingsSortIgnoringCaseAndEqualTextsKeepTheirOrder) {
    show.write("p.rgm", rgm("P", "",
                            joint(0, "b", "rotate", "x") + joint(1, "A", "rotate", "y") +
                                joint(2, "a", "rotate", "Zeta") + joint(3, "a", "rotate", "zeta") +
                                joint(4, "a", "rotate", "alpha")));
    show.write("show.ssf", scene(puppet(0, "p.rgm")));
    build("show.ssf");
    EXPECT_EQ(testing::itemText(mappings().topLevelSlot(0)), "P{A{y},a{alpha,Zeta,zeta},b{x}}");
}

TEST_F(ModelMappingsTest, MissingRgmShowsItsPathThenFailureAndTheNextPuppetIsBuilt) {
    show.write("dog.rgm", rgm("Dog", "", joint(0, "Body", "rotate", "Spin")));
    show.write("cat.rgm", rgm("Cat", "", joint(4, "Head", "translate", "Nod")));
    show.write("show.ssf",
               scene(puppet(0, "dog.rgm") + puppet(1, "gone.rgm") + puppet(2, "cat.rgm")));
    build("show.ssf");

    ASSERT_EQ(modals.boxes.size(), 2u);
    EXPECT_EQ(modals.boxes[0].toStdString(), show.file("gone.rgm"));
    EXPECT_EQ(modals.boxes[1], "Failed to parse RGM.");
    // The puppet that could not be read still gets a top-level entry. Its text is empty, which
    // sorts before "Cat" and gives the line its leading separator.
    EXPECT_EQ(treeText(window.partTree()),
              " | Cat{Head{Nod}} | Dog{Body{Spin}} | Scene{Scene{Change of scene}} | "
              "Camera{Rotation{Roll,Rotate,Rotate up/down},"
              "Translation{Backward,Down,Forward,Left,Right,Up}}");
    EXPECT_EQ(mappings().topLevelSlot(1)->text(0), "");
    EXPECT_EQ(mappings().topLevelSlot(1)->childCount(), 0);
    // The unreadable puppet uses up object number 1, so the cat is object 2. Skipping the number
    // would shift the parts of each puppet after it.
    EXPECT_EQ((parts().at("Cat/Head/Nod")), std::make_tuple(1, 2, 4));
    EXPECT_FALSE(named<PictureControl>(window, QStringLiteral("modelIcon%1").arg(1)).isHidden());
}

TEST_F(ModelMappingsTest, FailedSceneShowsTwoBoxesAndBuildsTheEmptyScene) {
    // Three ways to fail: no file, a root element that differs from "scene" just by its capital,
    // and XML that breaks off. All must end in the same empty scene.
    const std::pair<const char*, const char*> cases[] = {
        {"missing.ssf", nullptr},
        {"wrong-root.ssf", "<?xml version=\"1.0\"?><Scene nickname=\"x\"/>"},
        {"broken.ssf", "<scene nickname=\"x\"><puppet"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        // A null text leaves the file unwritten, which makes the missing-file case.
        if (text)
            show.write(name, text);
        modals.boxes.clear();
        build(name);
        ASSERT_EQ(modals.boxes.size(), 2u);
        EXPECT_EQ(modals.boxes[0].toStdString(), show.file(name));
        EXPECT_EQ(modals.boxes[1], "Failed to parse SSF.");
        // Without puppets, sounds or camera views, "Scene" and "Camera" remain. They hold 1 change
        // of scene, 3 rotations and 6 translations, hence the 10 parts checked next.
        EXPECT_EQ(window.partTree().topLevelItemCount(), 2);
        EXPECT_EQ(mappings().partTable().size(), 10u);
        // The empty scene still offers a server, with an empty nickname and port 0, and its port
        // draws no message: the two boxes above are the whole output.
        EXPECT_EQ(serverRows(), (std::vector<std::string>{"Other...", "This Computer", ""}));
        EXPECT_EQ(*window.sessionControls().servers().find(2), (ServerRecord{"", 0, ""}));
        EXPECT_EQ(mappings().topLevelSlot(0)->text(0), "Camera");
        EXPECT_EQ(mappings().sceneFileName(), name);
    }
}

// A scene named as a setting stores it (backslashes, another case) is handed on as the file on
// disk: the preview is started with that path and names its window after it.
TEST_F(ModelMappingsTest, TheScenePathIsTheFileOnDisk) {
    show.write("stages/Stage.ssf", scene(""));
    mappings().clearTree();
    mappings().setWorkFolder(show.path());
    // The path differs from the file on disk in the case of both folder and file and in one
    // separator, so both names have to be looked up on disk to get the expected result.
    mappings().buildScene(show.path() + "/STAGES\\stage.ssf");
    EXPECT_TRUE(modals.boxes.empty());
    EXPECT_EQ(mappings().scenePath(), show.file("stages/Stage.ssf"));
}

// A port that does not fit 16 bits is said, naming the scene and the port, and its server is not
// offered: cut to 16 bits it would have sent the show to another port.
TEST_F(ModelMappingsTest, AScenePortOutOfRangeIsSaidAndItsServerNotOffered) {
    // One value lies above the range and one below. Cut to 16 bits, 99999 would become 34463 and
    // -1 would become 65535, both of which look like usable ports.
    for (const char* port : {"99999", "-1"}) {
        SCOPED_TRACE(port);
        show.write("wide.ssf", scene("", "10.1.1.1", port));
        modals.boxes.clear();
        build("wide.ssf");
        EXPECT_EQ(modals.boxes,
                  std::vector<QString>{QString::fromStdString(
                      "The scene " + show.file("wide.ssf") + " names the port \"" + port +
                      "\", which is not a port (1 to 65535); its server is refused.")});
        EXPECT_EQ(serverRows(), (std::vector<std::string>{"Other...", "This Computer"}));
    }
    // The highest port, 65535, is still accepted without a message, which fixes the upper end of
    // the range.
    show.write("fits.ssf", scene("", "10.1.1.1", "65535"));
    modals.boxes.clear();
    build("fits.ssf");
    EXPECT_TRUE(modals.boxes.empty());
    EXPECT_EQ(serverRows(), (std::vector<std::string>{"Other...", "This Computer", "Stage"}));
}

TEST_F(ModelMappingsTest, IconClickExpandsItsPuppetAndCollapsesEveryOtherSlot) {
    for (const char* name : {"a", "b", "c"}) {
        show.write(std::string(name) + ".rgm",
                   rgm(name, "", joint(0, "N", "rotate", "J") + animation(0, "Go")));
    }
    show.write("show.ssf", scene(puppet(0, "a.rgm") + puppet(1, "b.rgm") + puppet(2, "c.rgm")));
    build("show.ssf");
    // Expands the three puppets and "Camera" first, so that the collapsing done by the click can
    // be seen in each slot.
    for (int slot = 0; slot <= 3; ++slot) mappings().topLevelSlot(slot)->setExpanded(true);

    // The click is aimed at a control on screen, so the window has to be shown first.
    window.show();
    QTest::mouseClick(&named<PictureControl>(window, QStringLiteral("modelIcon%1").arg(2)),
                      Qt::LeftButton);
    EXPECT_FALSE(mappings().topLevelSlot(0)->isExpanded());
    EXPECT_FALSE(mappings().topLevelSlot(1)->isExpanded());
    EXPECT_TRUE(mappings().topLevelSlot(2)->isExpanded());
    EXPECT_FALSE(mappings().topLevelSlot(3)->isExpanded());  // "Camera", after the puppets

    // Slot 3 holds "Camera", not a puppet; expandPuppet goes by slot and treats it like the
    // others.
    mappings().expandPuppet(3);
    EXPECT_TRUE(mappings().topLevelSlot(3)->isExpanded());
    EXPECT_FALSE(mappings().topLevelSlot(2)->isExpanded());
}

TEST_F(ModelMappingsTest, SceneOfElevenPuppetsBuildsEveryPuppetAndKeepsTenSlots) {
    show.write("p.rgm", rgm("P", "", joint(6, "N", "rotate", "J")));
    std::string puppets;
    // All eleven puppets share one RGM and so have equal texts and joint ids; just the object
    // number tells their parts apart.
    for (int i = 0; i < 11; ++i) puppets += puppet(100 + i, "p.rgm");
    show.write("show.ssf", scene(puppets));
    build("show.ssf");

    EXPECT_TRUE(modals.boxes.empty());
    // Eleven puppets plus "Scene" and "Camera" make 13, as the limit of ten applies to the slots
    // and not to the tree.
    EXPECT_EQ(window.partTree().topLevelItemCount(), 13);
    std::vector<int> objects;
    for (const auto& [item, part] : mappings().partTable()) {
        // Picks exactly one part per puppet: the RGM has a single joint with id 6, and the
        // camera's parts have another action.
        if (part.action == kRotateJoint && part.joint == 6)
            objects.push_back(part.object);
    }
    // Sorted so that the check does not depend on the order in which the part table is walked.
    std::sort(objects.begin(), objects.end());
    EXPECT_EQ(objects, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Ten slots hold the first ten puppets; the eleventh and the scene-wide entries get none.
    for (int slot = 0; slot < ModelMappings::kSlots; ++slot) {
        ASSERT_NE(mappings().topLevelSlot(slot), nullptr);
        EXPECT_EQ(mappings().topLevelSlot(slot)->text(0), "P");
    }
    for (int slot = 0; slot < ModelMappings::kShownIcons; ++slot) {
        EXPECT_FALSE(
            named<PictureControl>(window, QStringLiteral("modelIcon%1").arg(slot)).isHidden())
            << slot;
    }
    // The tenth puppet has a slot but no icon, since a build fills the icon controls 0 to 8;
    // expandPuppet below still reaches it.
    EXPECT_TRUE(named<PictureControl>(window, QStringLiteral("modelIcon%1").arg(9)).isHidden());
    mappings().expandPuppet(9);
    EXPECT_TRUE(mappings().topLevelSlot(9)->isExpanded());
}

TEST_F(ModelMappingsTest, ANewSceneShowsOnlyItsOwnIcons) {
    writeBmp(show.file("p.bmp"), Qt::red);
    show.write("p.rgm", rgm("P", "p.bmp", ""));
    show.write("q.rgm", rgm("Q", "no-such-icon.bmp", ""));
    show.write("big.ssf", scene(puppet(0, "p.rgm") + puppet(1, "p.rgm") + puppet(2, "p.rgm")));
    show.write("small.ssf", scene(puppet(0, "q.rgm")));
    // Fills three slots and icons first, so that anything the smaller scene fails to reset would
    // show up in the checks after it.
    build("big.ssf");
    EXPECT_FALSE(named<PictureControl>(window, QStringLiteral("modelIcon%1").arg(2)).isHidden());
    EXPECT_EQ(named<PictureControl>(window, QStringLiteral("modelIcon%1").arg(0)).picture().size(),
              QSize(8, 6));
    build("small.ssf");
    // Q has no icon: its control shows the placeholder, not P's icon from the scene before.
    EXPECT_TRUE(mappings().modelIcon(0).isNull());
    EXPECT_EQ(named<PictureControl>(window, QStringLiteral("modelIcon%1").arg(0)).picture().size(),
              QSize(60, 60));
    EXPECT_FALSE(named<PictureControl>(window, QStringLiteral("modelIcon%1").arg(0)).isHidden());
    EXPECT_TRUE(named<PictureControl>(window, QStringLiteral("modelIcon%1").arg(1)).isHidden());
    EXPECT_TRUE(named<PictureControl>(window, QStringLiteral("modelIcon%1").arg(2)).isHidden());
    // With one puppet the scene-wide entry moves to slot 1, where a puppet of the larger scene
    // was, and slot 2 must be empty again.
    EXPECT_EQ(mappings().topLevelSlot(1)->text(0), "Camera");
    EXPECT_EQ(mappings().topLevelSlot(2), nullptr);
}

TEST_F(ModelMappingsTest, LoadPictureChecksTheBytesAndDecodesWithTheToolkit) {
    writeBmp(show.file("good.bmp"), Qt::blue);
    // Six bytes: the right signature, but too short to be a complete BMP file.
    show.write("short.bmp", "BM1234");
    // The name ends in .bmp but the bytes begin a PNG file, so this is refused by content, not by
    // name.
    show.write("png.bmp", "\x89PNG\r\n\x1a\n0123456789abcdef");
    // Starts with the signature and is long enough to pass the file check, but its header fields
    // are nonsense. Decoding then fails, which shows the box and still counts as loaded.
    show.write("bad-pixels.bmp", "BM" + std::string(40, '\xff'));
    std::filesystem::create_directories(show.file("folder.bmp"));

    struct Case {
        const char* name;
        bool loaded;
        bool attachBox;
    };
    const Case cases[] = {
        {"good.bmp", true, false}, {"missing.bmp", false, false}, {"short.bmp", false, false},
        {"png.bmp", false, false}, {"folder.bmp", false, false},  {"bad-pixels.bmp", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        modals.boxes.clear();
        // Starts with a picture in place, so that a slot left untouched can be told from one that
        // was emptied.
        QImage picture(3, 3, QImage::Format_RGB32);
        EXPECT_EQ(mappings().loadPicture(show.file(c.name), picture, false), c.loaded);
        EXPECT_EQ(modals.boxes, c.attachBox ? std::vector<QString>{"Attach returned false"}
                                            : std::vector<QString>{});
        // Without rememberBase the slot is emptied first, and only a decoded picture fills it.
        EXPECT_EQ(picture.isNull(), std::string(c.name) != "good.bmp");
    }

    // A picture that fails to load with rememberBase leaves the slot as it was.
    QImage kept(3, 3, QImage::Format_RGB32);
    EXPECT_FALSE(mappings().loadPicture(show.file("missing.bmp"), kept, true));
    EXPECT_FALSE(kept.isNull());
}

TEST_F(ModelMappingsTest, RememberBaseKeepsTheFolderAboveGraphicsJoystick) {
    writeBmp(show.file("graphics/joystick/joy-but-0.bmp"), Qt::green);
    QImage picture;
    // A stored Windows path, relative to the current directory, with the case of the disk ignored.
    const std::filesystem::path previous = std::filesystem::current_path();
    // The current directory belongs to the whole process, so it is put back right after the call
    // and before the checks; later tests would otherwise start in a temporary folder.
    std::filesystem::current_path(show.path());
    const bool loaded = mappings().loadPicture("Graphics\\Joystick\\JOY-BUT-0.bmp", picture, true);
    std::filesystem::current_path(previous);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(picture.pixelColor(1, 1), QColor(Qt::green));
    // Three levels up from graphics/joystick/joy-but-0.bmp is the show folder itself.
    EXPECT_EQ(mappings().baseFolder(), show.path() + "/");
}

TEST_F(ModelMappingsTest, ControllerPicturesComeFromTheProgramFolderWhenNotBelowTheCurrentOne) {
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(show.path());  // no graphics folder here
    QImage picture;
    const bool loaded = mappings().loadPicture("graphics\\joystick\\joy-but-3.bmp", picture, true);
    std::filesystem::current_path(previous);
    ASSERT_TRUE(loaded) << "pictures of the program folder "
                        << QCoreApplication::applicationDirPath().toStdString();
    EXPECT_EQ(picture.size(), QSize(125, 150));
    // The base folder follows the file that was really opened: the path named the current
    // directory, but the picture came from the program's folder.
    EXPECT_EQ(mappings().baseFolder(), QCoreApplication::applicationDirPath().toStdString() + "/");
    // The same name elsewhere than below "graphics/joystick" is not looked up in the program.
    EXPECT_FALSE(mappings().loadPicture(show.file("joy-but-3.bmp"), picture, false));
}

TEST_F(ModelMappingsTest, TreeImagesAreFifteenSquareWithWhiteTransparent) {
    const auto& images = mappings().treeImages();
    for (const QPixmap& image : images) {
        ASSERT_EQ(image.size(), QSize(15, 15));
        const QImage pixels = image.toImage();
        // The corner lies outside both the ball and the folder drawing, so it has the background
        // colour that is made transparent.
        EXPECT_EQ(qAlpha(pixels.pixel(0, 0)), 0);  // white corner made transparent
    }
    // The balls are red and green in their middle; the folders are opaque in their body.
    const QColor red = images[ModelMappings::kLeafImage].toImage().pixelColor(7, 8);
    const QColor green = images[ModelMappings::kLeafSelectedImage].toImage().pixelColor(7, 8);
    // A margin of 80 checks which colour dominates without tying the test to exact shades.
    EXPECT_GT(red.red(), red.green() + 80);
    EXPECT_GT(green.green(), green.red() + 80);
    EXPECT_EQ(images[ModelMappings::kFolderImage].toImage().pixelColor(7, 9).alpha(), 255);
    EXPECT_EQ(window.partTree().iconSize(), QSize(15, 15));
}

}  // namespace
}  // namespace gantrix
