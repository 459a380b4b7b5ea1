// The File commands on Gantrix settings in the real window, offscreen: New from a scene, Save of
// the links into a copy of the template, Open restoring marks and tree texts, and the failures
// each of them reports.
#include "controller/app/settings_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "controller/app/mapping_editor.h"
#include "controller/app/session_controls.h"
#include "controller/app/show_test_support.h"
#include "controller/diag/log_folder.h"
#include "controller/diag/trace.h"
#include "controller/engine/input_manager.h"
#include "controller/engine/packet_log_sink.h"
#include "controller/engine/target_names.h"
#include "controller/session/session.h"
#include "tools/testing/temp_folder.h"

namespace gantrix {
namespace {

using namespace testing;
using test_services::readFile;

// One more device and sink, to learn how many the input manager holds from what it returns.
struct IdleProbe : ScriptedDevice {
    // The sink travels with the probe device, so a single local object can be added to both the
    // input manager and the destination list. A test has to take both out again before the probe
    // goes out of scope, since the window outlives it.
    RecordingSink sink;
};

// Drives the real window through its named actions, as a user would. Dialog answers are queued in
// `modals` before the action is triggered, and the outcome is read back from the recorded boxes,
// the controller list, the part tree and the files in `show`. A queued answer that no dialog asks
// for stays in the queue and would be taken by the next one.
class SettingsCommandsTest : public ::testing::Test {
protected:
    // The scene and its template must be in the folder before a test runs New. Building the window
    // loads no setting, so each test starts with an empty controller list and no devices.
    void SetUp() override {
        writeShow(show);
        window.show();
    }

    // Takes a file name inside the show folder, whereas openSetting and saveSetting take a full
    // path. The answer is queued first because the command asks for its file while trigger() is
    // still running.
    void newSetting(const std::string& ssf = "show.ssf") {
        modals.fileAnswers.push_back(QString::fromStdString(show.file(ssf)));
        namedAction(window, "newSetting")->trigger();
    }
    void openSetting(const std::string& path) {
        modals.fileAnswers.push_back(QString::fromStdString(path));
        namedAction(window, "openSetting")->trigger();
    }
    // The path is used only if Save has to ask for a file, which it does after New. Once a setting
    // has been opened or saved it has its own file, Save writes there without a dialog, and the
    // answer would be left over.
    void saveSetting(const std::string& path) {
        modals.fileAnswers.push_back(QString::fromStdString(path));
        namedAction(window, "saveSetting")->trigger();
    }
    // The order matters: a click on a controller row links that row to the part that is current in
    // the tree. The assertion ends only this helper, so the test itself goes on after a label that
    // was not found.
    void link(const std::string& label, int row) {
        QTreeWidgetItem* leaf = leafOf(window, label);
        ASSERT_NE(leaf, nullptr) << label;
        window.partTree().setCurrentItem(leaf);
        clickRow(window, row);
    }
    // Looks the leaf up by its part's own label, not by the text it shows: "Nod" still finds the
    // leaf once that reads "Nod - Joystick 0, X Axis".
    std::string leafText(const std::string& label) {
        return leafOf(window, label)->text(0).toStdString();
    }
    // Collects the indexes of the rows whose text starts with an asterisk, the mark of a linked
    // controller. A list whose only marked row is "*Nothing" at the top gives {0}. The result is
    // in ascending order whatever the order of linking.
    std::vector<int> markedRows() {
        std::vector<int> rows;
        const std::vector<std::string> texts = listTexts(window);
        for (size_t r = 0; r < texts.size(); ++r) {
            if (!texts[r].empty() && texts[r][0] == '*')
                rows.push_back(static_cast<int>(r));
        }
        return rows;
    }

    // The order of these members matters. The window is built with references to the interaction
    // and the device list, so it is declared last: it is constructed after them and destroyed
    // before them, while the folder still exists.
    TempFolder show;
    ScriptedInteraction modals;
    // Gathers a pointer to each device made for the window and is not emptied by a rebuild, so its
    // size counts devices ever made rather than those still in use.
    std::vector<ScriptedDevice*> devices;
    MainWindow window{modals, idleDevices(&devices)};
};

// Runs three rebuilds in a row, then checks that nothing of the earlier ones is still registered.
// The link made in between gives the second New something to throw away.
TEST_F(SettingsCommandsTest, NewBuildsListTreeAndStartWithOneSetOfDevicesAndOnePacketLog) {
    newSetting();
    EXPECT_EQ(modals.fileRequests, (std::vector<QString>{"Open SSF File"}));
    EXPECT_TRUE(modals.boxes.empty());
    EXPECT_EQ(window.controllerList().count(), 60);
    EXPECT_EQ(window.controllerList().item(59)->text(), "Key - Space");
    EXPECT_TRUE(window.sessionButton().isEnabled());
    EXPECT_NE(leafOf(window, "Paw"), nullptr);
    EXPECT_EQ(window.modelMappings().workFolder(), show.path());
    EXPECT_EQ(window.modelMappings().sceneFileName(), "show.ssf");
    ASSERT_NE(window.settingsCommands().packetLog(), nullptr);
    const PacketLogSink* firstLog = window.settingsCommands().packetLog();

    link("Nod", 9);
    newSetting();
    // The file does not exist, but Open prepares the session before it reads, so this still counts
    // as a third rebuild. Three rebuilds of six devices give the 18 expected below.
    openSetting(show.file("missing.gxs"));
    // Every rebuild replaces the devices and the packet log: one set of each takes part.
    EXPECT_EQ(devices.size(), 18u);
    ASSERT_NE(window.settingsCommands().packetLog(), nullptr);
    EXPECT_NE(window.settingsCommands().packetLog(), firstLog);
    IdleProbe probe;
    // Six devices of the latest rebuild plus the probe give 7. Devices left registered from
    // earlier rebuilds would make the number larger. In the same way the packet log and the
    // probe's sink give 2 in the next check.
    EXPECT_EQ(window.inputManager().addDevice(probe), 7);
    EXPECT_EQ(window.session().destinationList().add(probe.sink), 2);
    // The probe is a local object, so it has to leave the manager and the destination list before
    // the test ends and the window is torn down.
    EXPECT_TRUE(window.inputManager().removeDevice(probe));
    EXPECT_TRUE(window.session().destinationList().remove(probe.sink));
    // New replaced every link.
    EXPECT_TRUE(window.mappingTable().empty());
}

// Named OSC addresses are built apart from the tree (also without a window); New and Open give the
// session one for every leaf of the tree, made of the texts the tree shows.
TEST_F(SettingsCommandsTest, NewAndOpenNameEveryLeafOfTheTreeForOsc) {
    // Walks the three levels of the tree: object, group, leaf. The group does not appear in an
    // address, which is made of the top item's text and the part's label. The label is used
    // instead of the leaf's text because a link appends the controller's name to that text.
    auto expectEveryLeafNamed = [this] {
        const TargetNames* names = window.session().targetNames();
        ASSERT_NE(names, nullptr);
        QTreeWidget& tree = window.partTree();
        size_t leaves = 0;
        for (int t = 0; t < tree.topLevelItemCount(); ++t) {
            QTreeWidgetItem* top = tree.topLevelItem(t);
            for (int g = 0; g < top->childCount(); ++g) {
                for (int l = 0; l < top->child(g)->childCount(); ++l) {
                    const ControllablePart part = partOf(window, top->child(g)->child(l));
                    const std::string* address = names->find(part.action, part.object, part.joint);
                    ASSERT_NE(address, nullptr) << part.label;
                    EXPECT_EQ(*address, "/" + oscAddressPart(top->text(0).toStdString()) + "/" +
                                            oscAddressPart(part.label));
                    ++leaves;
                }
            }
        }
        // Catches the opposite error to the loop above: names for parts that have no leaf in the
        // tree.
        EXPECT_EQ(names->size(), leaves);
    };
    newSetting();
    expectEveryLeafNamed();
    // A fixed example beside the computed ones, so that a change in oscAddressPart is noticed as
    // well: the part "Ear - left" of Dog has its spaces turned into underscores, while the hyphen
    // stays.
    EXPECT_EQ(*window.session().targetNames()->find(1, 0, 2), "/Dog/Ear_-_left");
    saveSetting(show.file("named.gxs"));
    // Drops the names that New set. Without this step the check after Open could pass on names
    // left over from before.
    window.session().prepareSetting();
    ASSERT_EQ(window.session().targetNames(), nullptr);
    openSetting(show.file("named.gxs"));
    expectEveryLeafNamed();
}

// Each command gives up as soon as its dialog returns no file. New and Open do so before
// prepareSetting, so no rows, devices or enabled button appear. Save has by then put the links
// into its copy of the template, but only in memory.
TEST_F(SettingsCommandsTest, CancelledDialogsChangeNothing) {
    modals.fileAnswers.push_back(QString());
    namedAction(window, "newSetting")->trigger();
    modals.fileAnswers.push_back(QString());
    namedAction(window, "openSetting")->trigger();
    EXPECT_EQ(window.controllerList().count(), 0);
    EXPECT_FALSE(window.sessionButton().isEnabled());
    EXPECT_TRUE(devices.empty());

    newSetting();
    link("Nod", 9);
    saveSetting("");  // cancelled
    EXPECT_EQ(modals.fileRequests.back(), "Save GXS File");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(show.path()),
                            std::filesystem::directory_iterator()),
              4);  // the show's own files only
    // An entry is the input key followed by action, object and joint. The key packs type, device
    // number and channel as type * 65536 + number * 256 + channel: 0x10000 is type 1, device 0,
    // channel 0, and 0x10500 in a later test is device 5 of the same type.
    EXPECT_EQ(tableEntries(window), (std::vector<std::vector<int>>{{0x10000, 0, 0, 0}}));
    EXPECT_EQ(markedRows(), (std::vector<int>{9}));
}

// Regression: without "empty.gxs" New warned that parsing failed and Save wrote nothing, so every
// link made was lost.
TEST_F(SettingsCommandsTest, WithoutATemplateNewStartsEmptyAndSaveWritesTheLinks) {
    std::filesystem::remove(show.file("empty.gxs"));
    newSetting();
    EXPECT_TRUE(modals.boxes.empty()) << modals.boxes.front().toStdString();
    EXPECT_EQ(window.statusLine().text(),
              "No \"empty.gxs\" next to the scene: the setting starts from an empty one.");
    EXPECT_EQ(window.controllerList().count(), 60);
    EXPECT_TRUE(window.sessionButton().isEnabled());

    link("Nod", 9);
    link("Paw", 59);
    // Kept for comparison after the round trip. The New that follows the save empties the table,
    // so equal entries at the end can only have come from the file.
    const std::vector<std::vector<int>> links = tableEntries(window);
    saveSetting(show.file("saved.gxs"));
    EXPECT_TRUE(modals.boxes.empty()) << modals.boxes.front().toStdString();
    EXPECT_EQ(readFile(show.file("saved.gxs")),
              "<?xml version=\"1.0\"?>\n"
              "<gxs><scene file=\"show.ssf\"/>"
              "<puppet id=\"0\">"
              "<map type=\"1\" num=\"0\" channel=\"0\" action=\"0\" object=\"0\" joint=\"0\"/>"
              "</puppet>"
              "<puppet id=\"1\">"
              "<map type=\"2\" num=\"0\" channel=\"57\" action=\"0\" object=\"1\" joint=\"0\"/>"
              "</puppet></gxs>\n");
    EXPECT_FALSE(std::filesystem::exists(show.file("empty.gxs")));  // no template is made up

    newSetting();
    openSetting(show.file("saved.gxs"));
    EXPECT_TRUE(modals.boxes.empty());
    EXPECT_EQ(tableEntries(window), links);
}

// The cases run in order on one folder, each replacing the template the previous one left. New
// must still build the scene each time, since a broken template prevents saving but not
// performing.
TEST_F(SettingsCommandsTest, ATemplateThatCannotBeReadWarnsAtNewAndSaveWritesNothing) {
    const struct {
        const char* what;
        std::function<void()> breakTemplate;
    } cases[] = {
        {"not XML", [&] { show.write("empty.gxs", "gxs"); }},
        {"another root", [&] { show.write("empty.gxs", "<ssf/>"); }},
        {"a folder",
         [&] {
             std::filesystem::remove(show.file("empty.gxs"));
             std::filesystem::create_directory(show.file("empty.gxs"));
         }},
        {"a link to nothing",
         [&] {
             // The template is a folder here, left by the previous case. The new link's target
             // does not exist, yet lstat looks at the link itself and succeeds, so the template
             // counts as broken. A stat that followed the link would report ENOENT and make it
             // look absent.
             std::filesystem::remove_all(show.file("empty.gxs"));
             std::filesystem::create_symlink("gone.gxs", show.file("empty.gxs"));
         }},
    };
    const QString templatePath = QString::fromStdString(show.file("empty.gxs"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.breakTemplate();
        modals.boxes.clear();
        modals.fileRequests.clear();
        newSetting();
        EXPECT_EQ(modals.boxes, (std::vector<QString>{templatePath, "GXS parsing failed!"}));
        EXPECT_EQ(window.controllerList().count(), 60);
        EXPECT_TRUE(window.sessionButton().isEnabled());

        modals.boxes.clear();
        link("Nod", 9);
        saveSetting(show.file("saved.gxs"));
        EXPECT_EQ(modals.boxes, (std::vector<QString>{templatePath, "GXS parsing failed!"}));
        // The one request is New's own dialog. Save checks the template before it asks for a file,
        // so the user is not made to choose a name for a setting that cannot be written.
        EXPECT_EQ(modals.fileRequests.size(), 1u);  // no save dialog was shown
        // Save never took its queued answer. Left there, it would be handed to New in the next
        // round as the scene to open.
        modals.fileAnswers.clear();
        EXPECT_FALSE(std::filesystem::exists(show.file("saved.gxs")));
    }
}

// Links are made out of row order and across several objects, so the expected file shows the
// sorting as well as the content. A row number is not a channel number: row 9 is stored as channel
// 0 of type 1, row 59 as channel 57 of type 2.
TEST_F(SettingsCommandsTest, SavedLinksComeBackWithMarksAndTreeTexts) {
    newSetting();
    link("Nod", 9);
    link("Paw", 59);
    link("Bell", 43);
    link("Ear - left", 10);
    const std::vector<std::vector<int>> links = tableEntries(window);
    saveSetting(show.file("links.gxs"));
    ASSERT_TRUE(modals.boxes.empty()) << modals.boxes.front().toStdString();

    // Buckets 0 to the largest object (the sound's id 3), each link in ascending key order.
    EXPECT_EQ(readFile(show.file("links.gxs")),
              "<?xml version=\"1.0\"?>\n"
              "<gxs><scene file=\"show.ssf\"/>"
              "<puppet id=\"0\">"
              "<map type=\"1\" num=\"0\" channel=\"0\" action=\"0\" object=\"0\" joint=\"0\"/>"
              "<map type=\"1\" num=\"0\" channel=\"1\" action=\"1\" object=\"0\" joint=\"2\"/>"
              "</puppet>"
              "<puppet id=\"1\">"
              "<map type=\"2\" num=\"0\" channel=\"57\" action=\"0\" object=\"1\" joint=\"0\"/>"
              "</puppet>"
              "<puppet id=\"2\"/>"
              "<puppet id=\"3\">"
              "<map type=\"0\" num=\"0\" channel=\"1\" action=\"5\" object=\"3\" joint=\"0\"/>"
              "</puppet></gxs>\n");

    // A fresh start on the scene forgets everything; Open brings it back.
    newSetting();
    // Makes sure the table is really empty before Open, so the entries found afterwards are the
    // restored ones.
    ASSERT_TRUE(window.mappingTable().empty());
    openSetting(show.file("links.gxs"));
    EXPECT_TRUE(modals.boxes.empty());
    EXPECT_EQ(modals.fileRequests.back(), "Open GXS File");
    EXPECT_EQ(tableEntries(window), links);
    EXPECT_EQ(markedRows(), (std::vector<int>{9, 10, 43, 59}));
    EXPECT_EQ(leafText("Nod"), "Nod - Joystick 0, X Axis");
    EXPECT_EQ(leafText("Ear - left"), "Ear - left - Joystick 0, Y Axis");
    EXPECT_EQ(leafText("Paw"), "Paw - Key - Space");
    EXPECT_EQ(leafText("Bell"), "Bell - MIDI 0, Channel 1");
    EXPECT_EQ(leafText("Turn"), "Turn");
    // A restored part must also know its row again, and the row its number of links. Relinking and
    // refusing a second part depend on this state, not just on the visible texts.
    EXPECT_EQ(partOf(window, leafOf(window, "Paw")).controller, 59);
    EXPECT_EQ(window.controllers().find(59)->links, 1);

    // The restored links behave as made by hand: a second part is refused, a relink moves.
    link("Turn", 9);
    // Row 9 already belongs to "Nod", so linking "Turn" to it brings up one message and changes
    // nothing. "Nod" itself may then move to row 11, which frees row 9: the marks go from 9, 10,
    // 43, 59 to 10, 11, 43, 59.
    EXPECT_EQ(modals.boxes.size(), 1u);
    link("Nod", 11);
    EXPECT_EQ(markedRows(), (std::vector<int>{10, 11, 43, 59}));
}

// "Turn" is linked to a real controller first, so choosing Nothing has to replace that link: row
// 12 loses its mark. The stored type 255 is the top byte of the key 0xFF0000 seen in the table
// after opening.
TEST_F(SettingsCommandsTest, ANothingLinkIsSavedAsType255AndMarksNothingWhenOpened) {
    newSetting();
    link("Turn", 12);
    link("Turn", 0);
    saveSetting(show.file("nothing.gxs"));
    EXPECT_NE(readFile(show.file("nothing.gxs"))
                  .find("<map type=\"255\" num=\"0\" channel=\"0\" action=\"0\" object=\"0\" "
                        "joint=\"1\"/>"),
              std::string::npos);

    openSetting(show.file("nothing.gxs"));
    EXPECT_EQ(markedRows(), (std::vector<int>{0}));
    EXPECT_EQ(window.controllerList().item(0)->text(), "*Nothing");
    EXPECT_EQ(leafText("Turn"), "Turn - Nothing");
    EXPECT_EQ(partOf(window, leafOf(window, "Turn")).controller, 0);
    EXPECT_EQ(tableEntries(window), (std::vector<std::vector<int>>{{0xFF0000, 0, 0, 1}}));
}

// The object is a signed 16-bit value in the table and an unsigned one in the file, so -1 is
// written as 65535 and read back as -1. The sound and the camera share that object and are told
// apart by their actions, 5 and 6.
TEST_F(SettingsCommandsTest, ASoundAndACameraWithNegativeIdsAreSavedSmallAndComeBack) {
    // Ids written by hand: -1 and 65535 both give the object -1.
    show.write("odd-ids.ssf",
               "<scene world=\"w\" maincamera=\"0\" nickname=\"Stage\" server=\"127.0.0.1\" "
               "port=\"6000\">"
               "<sound id=\"-1\" name=\"Gong\" type=\"sound\" file=\"gong.wav\"/>"
               "<camera id=\"65535\" name=\"Far\" position=\"0,0,0\" orientation=\"0,0,0\"/>"
               "</scene>");
    newSetting("odd-ids.ssf");
    link("Gong", 9);
    link("Far", 10);
    // Gives the file an ordinary object with the number 1. The groups then run from 0 to 1 and go
    // straight on to 65535, instead of filling the gap with tens of thousands of empty ones.
    link("Up", 11);
    ASSERT_EQ(tableEntries(window),
              (std::vector<std::vector<int>>{
                  {0x10000, 5, -1, 0}, {0x10001, 6, -1, 0}, {0x10005, 7, 1, 2}}));
    saveSetting(show.file("odd.gxs"));
    ASSERT_TRUE(modals.boxes.empty()) << modals.boxes.front().toStdString();
    EXPECT_EQ(readFile(show.file("odd.gxs")),
              "<?xml version=\"1.0\"?>\n"
              "<gxs><scene file=\"odd-ids.ssf\"/><puppet id=\"0\"/><puppet id=\"1\">"
              "<map type=\"1\" num=\"0\" channel=\"5\" action=\"7\" object=\"1\" joint=\"2\"/>"
              "</puppet><puppet id=\"65535\">"
              "<map type=\"1\" num=\"0\" channel=\"0\" action=\"5\" object=\"65535\" "
              "joint=\"0\"/>"
              "<map type=\"1\" num=\"0\" channel=\"1\" action=\"6\" object=\"65535\" "
              "joint=\"0\"/></puppet></gxs>\n");

    newSetting();
    openSetting(show.file("odd.gxs"));
    EXPECT_TRUE(modals.boxes.empty());
    EXPECT_EQ(markedRows(), (std::vector<int>{9, 10, 11}));
    EXPECT_EQ(leafText("Gong"), "Gong - Joystick 0, X Axis");
    EXPECT_EQ(leafText("Far"), "Far - Joystick 0, Y Axis");
}

// A failed save must leave the setting without a file of its own. That is why the second Save here
// asks again and takes its new answer instead of retrying the first path.
TEST_F(SettingsCommandsTest, ASettingThatCannotBeWrittenIsReportedWithItsPath) {
    newSetting();
    link("Nod", 9);
    const std::string target = show.file("no-such-folder/links.gxs");
    saveSetting(target);
    // The message ends with the path, because a missing parent folder is not a reason that
    // saveProblem explains. Compare the loop of links in the next test, where a further line
    // follows.
    EXPECT_EQ(modals.boxes, (std::vector<QString>{QString::fromStdString(
                                "The Gantrix setting could not be saved to\n" + target)}));
    EXPECT_FALSE(std::filesystem::exists(target));

    // A folder in place of the file: nothing is replaced and the failure is reported too.
    modals.boxes.clear();
    std::filesystem::create_directory(show.file("taken.gxs"));
    saveSetting(show.file("taken.gxs"));
    EXPECT_EQ(modals.boxes.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(show.file("taken.gxs")));
    EXPECT_EQ(markedRows(), (std::vector<int>{9}));
}

TEST_F(SettingsCommandsTest, ASaveIntoALoopOfLinksSaysSo) {
    newSetting();
    link("Nod", 9);
    const std::string loop = show.file("loop.gxs");
    // The target is relative and resolves in the link's own folder, so the link points to itself.
    std::filesystem::create_symlink("loop.gxs", loop);
    saveSetting(loop);
    EXPECT_EQ(modals.boxes, (std::vector<QString>{QString::fromStdString(
                                "The Gantrix setting could not be saved to\n" + loop + "\n" + loop +
                                " is a loop of symbolic links")}));
    // is_symlink examines the link without following it, so it works on a loop. The link must
    // still be there: a failed save may not have replaced it with a regular file.
    EXPECT_TRUE(std::filesystem::is_symlink(loop));
}

// Starts from a setting with a link to show that a failed Open does not fall back to it: the
// session and the tree are cleared before the file is read, and nothing is restored afterwards.
TEST_F(SettingsCommandsTest, AnUnreadableSettingIsReportedAndLeavesAnEmptyRebuild) {
    newSetting();
    link("Nod", 9);
    const std::string broken = show.write("broken.gxs", "<gxs><puppet id=\"0\">");
    openSetting(broken);
    // At least two, because rebuilding with no usable scene adds a message of its own. It has to
    // be an assertion that stops the test, since the next lines index into the list.
    ASSERT_GE(modals.boxes.size(), 2u);
    EXPECT_EQ(modals.boxes[0], QString::fromStdString(broken));
    EXPECT_EQ(modals.boxes[1], "GXS parsing failed!");
    // The scene named by the empty document cannot be read either.
    EXPECT_EQ(modals.boxes.back(), "Failed to parse SSF.");
    EXPECT_EQ(window.controllerList().count(), 60);
    EXPECT_TRUE(markedRows().empty());
    EXPECT_TRUE(window.mappingTable().empty());
    EXPECT_TRUE(window.sessionButton().isEnabled());
}

// Open must not drop links just because this machine or this scene lacks their controller or part,
// or the next save would lose them for good. Both kinds are followed here from the file through
// the table into a second file.
TEST_F(SettingsCommandsTest, StoredLinksThatMatchNoRowOrNoLeafAreKeptAndSavedAgain) {
    show.write("odd.gxs",
               "<gxs><scene file=\"show.ssf\"/><puppet id=\"0\">"
               "<map type=\"1\" num=\"5\" channel=\"0\" action=\"0\" object=\"0\" joint=\"0\"/>"
               "<map type=\"1\" num=\"0\" channel=\"20\" action=\"0\" object=\"0\" joint=\"9\"/>"
               "<map type=\"1\" num=\"0\" channel=\"20\" action=\"0\" object=\"0\" joint=\"1\"/>"
               "</puppet></gxs>");
    openSetting(show.file("odd.gxs"));
    EXPECT_TRUE(modals.boxes.empty());
    // Joystick 5 gets its row after the fixed ones. Button 1 links joint 9, which no leaf has: its
    // row is marked, no leaf changes, and the second map for the same button is dropped.
    EXPECT_EQ(markedRows(), (std::vector<int>{1, 60}));
    EXPECT_EQ(leafText("Nod"), "Nod - Joystick 5, X Axis");
    EXPECT_EQ(leafText("Turn"), "Turn");
    // Channel 20 is 0x14, so both maps for that button share the key 0x10014. The table holds one
    // target per key and the first map read keeps it: joint 9 stays and joint 1 is gone.
    EXPECT_EQ(tableEntries(window),
              (std::vector<std::vector<int>>{{0x10014, 0, 0, 9}, {0x10500, 0, 0, 0}}));
    // After Open the setting has its own file, and a plain Save would write over odd.gxs without
    // asking. Save As is what brings up the dialog that takes this answer.
    modals.fileAnswers.push_back(QString::fromStdString(show.file("again.gxs")));
    namedAction(window, "saveSettingAs")->trigger();
    const std::string saved = readFile(show.file("again.gxs"));
    EXPECT_NE(saved.find("num=\"5\""), std::string::npos);
    EXPECT_EQ(saved.find("joint=\"1\""), std::string::npos);
}

// The session is stopped at the start of prepareSetting, before the devices it uses are replaced.
// Both commands are tried on a session that is really running, which the assertions confirm first.
TEST_F(SettingsCommandsTest, NewAndOpenStopARunningSession) {
    newSetting();
    window.sessionControls().chooseServer(1);
    window.sessionButton().click();
    ASSERT_TRUE(window.inputManager().isRunning());
    newSetting();
    EXPECT_FALSE(window.inputManager().isRunning());
    EXPECT_FALSE(window.sessionControls().sessionRunning());
    EXPECT_EQ(window.sessionButton().text(), "Start Puppeteering");

    window.sessionButton().click();
    ASSERT_TRUE(window.inputManager().isRunning());
    // Even a file that is not there stops the session, because Open prepares before it tries to
    // read.
    openSetting(show.file("missing.gxs"));
    EXPECT_FALSE(window.inputManager().isRunning());
}

// Moves on by one character after each match, so overlapping matches count too: "aa" occurs twice
// in "aaa".
size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Shaping values that make no sense are ignored, and said where the user sees them: the first in
// the status line with how many more, each in debug.txt.
TEST(SettingsCommandsShaping, NonsensicalShapingIsNamedInTheStatusLineAndTheDebugLog) {
    TempFolder state{"shaping-logs"};
    // Copied into a string because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    const std::string stateBefore = getenv("XDG_STATE_HOME") ? getenv("XDG_STATE_HOME") : "";
    setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    TempFolder show;
    writeShow(show);
    ScriptedInteraction modals;
    MainWindow window(modals, idleDevices());
    window.show();
    show.write("odd.gxs",
               "<gxs><scene file=\"show.ssf\"/><puppet id=\"0\"><map type=\"1\" num=\"0\" "
               "channel=\"0\" action=\"0\" object=\"0\" joint=\"0\" curve=\"0\"/></puppet>"
               "<puppet id=\"1\"><map type=\"1\" num=\"0\" channel=\"1\" action=\"0\" "
               "object=\"1\" joint=\"0\" invert=\"1\" deadzone=\"1.5\"/></puppet></gxs>");
    window.settingsCommands().openSettingFile(show.file("odd.gxs"));
    // Two maps have a problem, so one is shown and 2 - 1 = 1 is counted as more. The name
    // "Dog/Nod" comes from the scene's target names, which Open therefore sets before it reports.
    EXPECT_EQ(window.statusLine().text().toStdString(),
              "map 1 (Dog/Nod): curve=\"0\" is not a positive number; that link is sent unshaped "
              "(and 1 more in debug.txt)");
    // A bad dead zone costs the link only that value, and its valid invert stays. A bad curve, as
    // on map 1, makes the whole link go unshaped.
    EXPECT_TRUE(window.links().shapingOf(leafOf(window, "Paw")).invert);
    // The lines have to be written out before the file is read back.
    flushLogs();
    const std::string debug = readFile(logFolder() + "debug.txt");
    for (const char* line :
         {"map 1 (Dog/Nod): curve=\"0\" is not a positive number; that link is sent unshaped\n",
          "map 2 (Cat/Paw): deadzone=\"1.5\" is not between 0 and 1 (1 excluded); that link is "
          "sent without it\n"}) {
        // Exactly once: Open reports the problems a single time per reading of the file, so a
        // second copy of a line would mean they were reported again.
        EXPECT_EQ(countOf(debug, line), 1u) << line << debug;
    }
    setenv("XDG_STATE_HOME", stateBefore.c_str(), 1);
}

}  // namespace
}  // namespace gantrix
