// Linking parts to controllers in the real window, offscreen: the user's clicks on the tree and
// the controller list, the marks and texts they leave, the mapping table behind them, the
// refusal of a second part on one controller, the pictures and the trace of each link.
#include "controller/app/mapping_editor.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>
#include <cstring>

#include "controller/app/picture_control.h"
#include "controller/app/session_controls.h"
#include "controller/app/settings_commands.h"
#include "controller/app/show_test_support.h"
#include "controller/diag/trace.h"
#include "controller/engine/input_manager.h"

namespace gantrix {
namespace {

using namespace testing;

const QString kRefusal = QStringLiteral(
    "You may only have one controllable part linked to each controller.\nIf you want to use this "
    "controller please reassign the previously controlled model part.");

class MappingEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeShow(show);
        window.show();
        modals.fileAnswers.push_back(QString::fromStdString(show.file("show.ssf")));
        namedAction(window, "newSetting")->trigger();
        ASSERT_EQ(window.controllerList().count(), 60);
        ASSERT_TRUE(modals.boxes.empty()) << modals.boxes.front().toStdString();
    }

    void select(const std::string& label) {
        QTreeWidgetItem* leaf = leafOf(window, label);
        ASSERT_NE(leaf, nullptr) << label;
        window.partTree().setCurrentItem(leaf);
    }
    std::string leafText(const std::string& label) {
        return leafOf(window, label)->text(0).toStdString();
    }
    std::string row(int r) { return window.controllerList().item(r)->text().toStdString(); }
    std::string status() { return window.statusLine().text().toStdString(); }
    // The picture a controller bitmap shows, loaded as the editor loads it.
    QImage controllerPicture(const std::string& bitmap) {
        QImage picture;
        window.modelMappings().loadPicture(
            window.modelMappings().baseFolder() + "graphics\\joystick\\" + bitmap, picture, false);
        return picture;
    }

    TempFolder show;
    ScriptedInteraction modals;
    MainWindow window{modals, idleDevices()};
};

// The four steps: link, refused second part, relink, unlink through "Nothing".
TEST_F(MappingEditorTest, LinkRefuseRelinkAndUnlinkKeepMarksTextsAndTableInStep) {
    const QTreeWidgetItem* nod = leafOf(window, "Nod");
    const ControllablePart nodPart = partOf(window, const_cast<QTreeWidgetItem*>(nod));

    // 1. Nod, then row 9.
    select("Nod");
    EXPECT_TRUE(window.controllerList().isEnabled());
    EXPECT_EQ(status(), "Nod - Nothing");
    clickRow(window, 9);
    EXPECT_EQ(row(9), "*Joystick 0, X Axis");
    EXPECT_EQ(leafText("Nod"), "Nod - Joystick 0, X Axis");
    EXPECT_EQ(status(), "Nod - Joystick 0, X Axis");
    EXPECT_EQ(tableEntries(window), (std::vector<std::vector<int>>{{0x10000, 0, 0, 0}}));
    EXPECT_EQ(partOf(window, leafOf(window, "Nod")).controller, 9);
    EXPECT_EQ(partOf(window, leafOf(window, "Nod")).label, nodPart.label);
    EXPECT_EQ(window.controllers().find(9)->links, 1);
    EXPECT_EQ(window.joystickPicture().picture(), controllerPicture("joy-x-axis.bmp"));
    EXPECT_EQ(window.midiPicture().picture(), controllerPicture("midi0.bmp"));
    EXPECT_FALSE(window.joystickPicture().picture().isNull());
    EXPECT_TRUE(modals.boxes.empty());

    // 2. Turn, then row 9: refused; nothing changes and the list returns to Turn's row.
    select("Turn");
    EXPECT_EQ(status(), "Turn - Nothing");
    clickRow(window, 9);
    ASSERT_EQ(modals.boxes, (std::vector<QString>{kRefusal}));
    EXPECT_EQ(window.controllerList().currentRow(), 0);
    EXPECT_EQ(row(9), "*Joystick 0, X Axis");
    EXPECT_EQ(leafText("Turn"), "Turn");
    EXPECT_EQ(partOf(window, leafOf(window, "Turn")).controller, 0);
    EXPECT_EQ(window.controllers().find(9)->links, 1);
    EXPECT_EQ(tableEntries(window), (std::vector<std::vector<int>>{{0x10000, 0, 0, 0}}));

    // 3. Nod, then row 10: the mark and the key move.
    select("Nod");
    EXPECT_EQ(status(), "Nod - *Joystick 0, X Axis");
    EXPECT_EQ(window.controllerList().currentRow(), 9);
    clickRow(window, 10);
    EXPECT_EQ(row(9), "Joystick 0, X Axis");
    EXPECT_EQ(row(10), "*Joystick 0, Y Axis");
    EXPECT_EQ(leafText("Nod"), "Nod - Joystick 0, Y Axis");
    EXPECT_EQ(window.controllers().find(9)->links, 0);
    EXPECT_EQ(window.controllers().find(10)->links, 1);
    EXPECT_EQ(tableEntries(window), (std::vector<std::vector<int>>{{0x10001, 0, 0, 0}}));

    // 4. Nod, then "Nothing": unlinked, and the "Nothing" key holds the part.
    select("Nod");
    clickRow(window, 0);
    EXPECT_EQ(row(10), "Joystick 0, Y Axis");
    EXPECT_EQ(row(0), "Nothing");
    EXPECT_EQ(leafText("Nod"), "Nod");
    EXPECT_EQ(status(), "Nod");
    EXPECT_EQ(partOf(window, leafOf(window, "Nod")).controller, 0);
    EXPECT_EQ(tableEntries(window), (std::vector<std::vector<int>>{{0xFF0000, 0, 0, 0}}));
    EXPECT_EQ(modals.boxes.size(), 1u);
}

// Every leaf carries a mark of whether a controller drives it: after links, moves, releases and
// a setting read back from its file.
TEST_F(MappingEditorTest, LeavesAreMarkedLinkedOrUnlinked) {
    const auto marks = [&] {
        std::string text;
        for (const char* label : {"Nod", "Turn"}) {
            const qint64 icon = leafOf(window, label)->icon(0).cacheKey();
            text += icon == window.modelMappings().leafIconFor(true).cacheKey()    ? "L"
                    : icon == window.modelMappings().leafIconFor(false).cacheKey() ? "-"
                                                                                   : "?";
        }
        return text;
    };
    EXPECT_EQ(marks(), "--");
    select("Nod");
    clickRow(window, 9);
    EXPECT_EQ(marks(), "L-");
    select("Turn");
    clickRow(window, 10);
    select("Nod");
    clickRow(window, 0);
    EXPECT_EQ(marks(), "-L");

    modals.fileAnswers.push_back(QString::fromStdString(show.file("marks.gxs")));
    namedAction(window, "saveSettingAs")->trigger();
    modals.fileAnswers.push_back(QString::fromStdString(show.file("marks.gxs")));
    namedAction(window, "openSetting")->trigger();
    EXPECT_EQ(marks(), "-L");
    EXPECT_NE(window.modelMappings().leafIconFor(true).pixmap(15).toImage(),
              window.modelMappings().leafIconFor(false).pixmap(15).toImage());
}

TEST_F(MappingEditorTest, PickingTheRowAPartIsLinkedToAgainIsRefused) {
    select("Turn");
    clickRow(window, 24);
    ASSERT_EQ(row(24), "*Joystick 1, Y Axis");
    clickRow(window, 24);  // the current row: no change of selection, still the user's choice
    EXPECT_EQ(modals.boxes, (std::vector<QString>{kRefusal}));
    EXPECT_EQ(row(24), "*Joystick 1, Y Axis");
    EXPECT_EQ(leafText("Turn"), "Turn - Joystick 1, Y Axis");
}

TEST_F(MappingEditorTest, ALabelWithAHyphenSurvivesRelinks) {
    select("Ear - left");
    for (int r : {1, 43, 59, 0, 2}) {
        select("Ear - left");
        clickRow(window, r);
    }
    EXPECT_EQ(leafText("Ear - left"), "Ear - left - Joystick 0, Button 2");
    EXPECT_EQ(partOf(window, leafOf(window, "Ear - left")).label, "Ear - left");
    EXPECT_EQ(tableEntries(window), (std::vector<std::vector<int>>{{0x10015, 1, 0, 2}}));
    EXPECT_EQ(row(59), "Key - Space");
    EXPECT_EQ(row(43), "MIDI 0, Channel 1");
}

TEST_F(MappingEditorTest, GroupsDisableTheListAndLeavesEnableIt) {
    QTreeWidgetItem* nod = leafOf(window, "Nod");
    select("Nod");
    ASSERT_TRUE(window.controllerList().isEnabled());
    window.partTree().setCurrentItem(nod->parent());  // the group "Head"
    EXPECT_EQ(status(), " ");
    EXPECT_FALSE(window.controllerList().isEnabled());
    window.partTree().setCurrentItem(nod->parent()->parent());  // the puppet "Dog"
    EXPECT_FALSE(window.controllerList().isEnabled());
    select("Paw");
    EXPECT_TRUE(window.controllerList().isEnabled());
    EXPECT_EQ(status(), "Paw - Nothing");
}

TEST_F(MappingEditorTest, SelectingAPartInTheActiveWindowLinksNothingByItself) {
    // With the window active the list really takes the focus when a part is selected; the list
    // has no selected row yet, and taking the focus must not choose one for the user.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    select("Nod");
    EXPECT_TRUE(window.controllerList().hasFocus());
    EXPECT_EQ(status(), "Nod - Nothing");
    EXPECT_EQ(window.controllerList().currentRow(), -1);
    EXPECT_TRUE(window.mappingTable().empty());
    EXPECT_EQ(leafText("Nod"), "Nod");

    // The focus leaves and comes back: still no choice of its own.
    window.partTree().setFocus();
    select("Turn");
    EXPECT_TRUE(window.controllerList().hasFocus());
    EXPECT_EQ(status(), "Turn - Nothing");
    EXPECT_TRUE(window.mappingTable().empty());

    // A real choice still links.
    clickRow(window, 9);
    EXPECT_EQ(tableEntries(window), (std::vector<std::vector<int>>{{0x10000, 0, 0, 1}}));
    EXPECT_EQ(status(), "Turn - Joystick 0, X Axis");
}

TEST_F(MappingEditorTest, AChoiceWithoutAPartAsksForOne) {
    window.partTree().setCurrentItem(leafOf(window, "Nod")->parent());
    window.mappingEditor().linkController(9);
    EXPECT_EQ(modals.boxes,
              (std::vector<QString>{QStringLiteral("Please select a part of the puppet to\n"
                                                   "control from the list on the left.")}));
    EXPECT_TRUE(window.mappingTable().empty());
    EXPECT_EQ(row(9), "Joystick 0, X Axis");
}

TEST_F(MappingEditorTest, MidiAndKeyboardRowsLightTheirPictures) {
    select("Bark");
    clickRow(window, 45);
    EXPECT_EQ(window.midiPicture().picture(), controllerPicture("midi3.bmp"));
    EXPECT_EQ(window.joystickPicture().picture(), controllerPicture("joy-but-0.bmp"));
    EXPECT_EQ(tableEntries(window), (std::vector<std::vector<int>>{{0x0003, 2, 0, 4}}));

    // The space bar has no picture of its own: the joystick picture is left empty.
    select("Paw");
    clickRow(window, 59);
    EXPECT_TRUE(window.joystickPicture().picture().isNull());
    EXPECT_EQ(window.midiPicture().picture(), controllerPicture("midi0.bmp"));

    // Selecting a linked part shows its controller's picture again.
    select("Bark");
    EXPECT_EQ(window.midiPicture().picture(), controllerPicture("midi3.bmp"));
    EXPECT_EQ(window.controllerList().currentRow(), 45);
}

TEST_F(MappingEditorTest, ClickingAPictureExplainsItAndChangesNothing) {
    select("Nod");
    clickRow(window, 9);
    const QImage before = window.joystickPicture().picture();
    QTest::mouseClick(&window.joystickPicture(), Qt::LeftButton);
    QTest::mouseClick(&window.midiPicture(), Qt::LeftButton);
    const QString explanation = QStringLiteral(
        "Click on a model part to control using the tree on the left.\n"
        "Then select a controller from the list box on the right.\n"
        "This picture will light up when you click in the box.");
    EXPECT_EQ(modals.boxes, (std::vector<QString>{explanation, explanation}));
    EXPECT_EQ(window.joystickPicture().picture(), before);
    EXPECT_EQ(row(9), "*Joystick 0, X Axis");
    EXPECT_EQ(tableEntries(window).size(), 1u);
}

TEST_F(MappingEditorTest, EveryLinkIsTracedToTheDebugOutputViewer) {
    const std::string socketPath = debugOutputSocketPath();
    ::unlink(socketPath.c_str());
    const int viewer = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    ASSERT_GE(viewer, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(viewer, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    select("Paw");
    clickRow(window, 59);
    char buffer[1024] = {};
    const ssize_t n = ::recv(viewer, buffer, sizeof buffer - 1, MSG_DONTWAIT);
    ::close(viewer);
    ::unlink(socketPath.c_str());
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)),
              "Hash insertion: [in] (2,0,57) => [rgf] (0,1,0)\n");
}

// Links made during a session count from the polling thread's next lookup.
TEST(MappingEditorSession, ALinkMadeDuringASessionTakesEffectAtOnce) {
    TempFolder show;
    writeShow(show);
    ScriptedInteraction modals;
    std::vector<ScriptedDevice*> devices;
    MainWindow window(modals, idleDevices(&devices));
    window.show();
    modals.fileAnswers.push_back(QString::fromStdString(show.file("show.ssf")));
    namedAction(window, "newSetting")->trigger();
    ASSERT_EQ(devices.size(), 6u);
    RecordingSink sink;
    window.session().destinationList().add(sink);
    window.inputManager().start();

    window.partTree().setCurrentItem(leafOf(window, "Turn"));
    clickRow(window, 59);
    devices[4]->push({kKeyboardDevice, 0, 57, 1.0f});
    ASSERT_TRUE(sink.waitFor(1));
    EXPECT_EQ(sink.at(0), (CommandRecord{0, 0, 1, 1.0}));

    // Relinked while running: the key now drives Paw.
    window.partTree().setCurrentItem(leafOf(window, "Turn"));
    clickRow(window, 0);
    window.partTree().setCurrentItem(leafOf(window, "Paw"));
    clickRow(window, 59);
    devices[4]->push({kKeyboardDevice, 0, 57, 0.0f});
    ASSERT_TRUE(sink.waitFor(2));
    EXPECT_EQ(sink.at(1), (CommandRecord{0, 1, 0, 0.0}));
    window.inputManager().stop();
}

}  // namespace
}  // namespace gantrix
