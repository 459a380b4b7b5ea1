// Learning a link and shaping it in the real window, offscreen, over scripted devices: the Learn
// button links what moves exactly as a click on its row, a MIDI control gets its own row, Escape
// and a second click cancel, and the shaping boxes edit the selected part's link.
#include "controller/app/learn_controller.h"
#include "controller/app/app_test_support.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <lo/lo.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "controller/app/live_value_delegate.h"
#include "controller/app/osc_input_control.h"
#include "controller/app/shaping_panel.h"
#include "controller/app/show_test_support.h"
#include "controller/engine/input_manager.h"
#include "controller/input/midi_control.h"
#include "controller/kinds/default_kinds.h"
#include "controller/kinds/osc/osc_endpoint.h"

namespace gantrix {
namespace {

using namespace testing;

InputEvent midiControl(uint8_t number, float value) {
    InputEvent event{kMidiDevice, 0, 1, value};
    event.control = MidiControl{MidiControl::Kind::cc, number}.code();
    event.controlValue = value;
    return event;
}

class LearnControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeShow(show);
        window.show();
        modals.fileAnswers.push_back(QString::fromStdString(show.file("show.ssf")));
        namedAction(window, "newSetting")->trigger();
        ASSERT_EQ(devices.size(), 6u);  // three joysticks, MIDI, the keyboard, OSC
        ASSERT_TRUE(modals.boxes.empty());
    }
    void select(const std::string& label) {
        QTreeWidgetItem* leaf = leafOf(window, label);
        ASSERT_NE(leaf, nullptr) << label;
        window.partTree().setCurrentItem(leaf);
    }
    // Starts learning and waits for the polling thread to take the resting values.
    void startLearning() {
        named<QPushButton>(window, "learnButton").click();
        ASSERT_TRUE(named<QPushButton>(window, "learnButton").isChecked());
        QTest::qWait(60);
    }
    ScriptedDevice& midi() { return *devices[3]; }
    std::string status() { return window.statusLine().text().toStdString(); }
    std::string row(int r) { return window.controllerList().item(r)->text().toStdString(); }

    TempFolder show;
    ScriptedInteraction modals;
    std::vector<ScriptedDevice*> devices;
    MainWindow window{modals, idleDevices(&devices)};
};

TEST_F(LearnControllerTest, AMovedMidiControlGetsItsOwnRowAndTheSameRuleAsAClick) {
    EXPECT_FALSE(named<QPushButton>(window, "learnButton").isEnabled()) << "no part selected";
    select("Nod");
    ASSERT_TRUE(named<QPushButton>(window, "learnButton").isEnabled());
    startLearning();
    EXPECT_EQ(status(), LearnController::kWaitingText);
    EXPECT_TRUE(window.inputManager().isListening()) << "no session: the devices are listened to";
    EXPECT_TRUE(named<QPushButton>(window, "learnButton").isChecked());

    midi().push(midiControl(21, 40.0f));
    ASSERT_TRUE(waitUntil([&] { return !named<QPushButton>(window, "learnButton").isChecked(); }));
    ASSERT_EQ(window.controllerList().count(), 61);
    EXPECT_EQ(row(60), "*MIDI 0, Channel 1, CC 21");
    EXPECT_EQ(leafOf(window, "Nod")->text(0).toStdString(), "Nod - MIDI 0, Channel 1, CC 21");
    EXPECT_EQ(status(), "Nod - MIDI 0, Channel 1, CC 21");
    EXPECT_FALSE(window.inputManager().isListening());
    EXPECT_FALSE(named<QPushButton>(window, "learnButton").isChecked());

    // Another part learning the same control is refused as a click on its row would be.
    select("Turn");
    startLearning();
    midi().push(midiControl(21, 10.0f));
    ASSERT_TRUE(waitUntil([&] { return !named<QPushButton>(window, "learnButton").isChecked(); }));
    ASSERT_EQ(modals.boxes.size(), 1u);
    EXPECT_TRUE(modals.boxes.front().startsWith("You may only have one controllable part"));
    EXPECT_EQ(window.links().rowOf(leafOf(window, "Turn")), 0);
    EXPECT_EQ(status(), "Turn - Nothing") << "the waiting text goes with the waiting";
    EXPECT_EQ(window.controllerList().count(), 61) << "the control's row is not added twice";

    // A second control of the same channel is a controller of its own.
    startLearning();
    midi().push(midiControl(22, 10.0f));
    ASSERT_TRUE(waitUntil([&] { return !named<QPushButton>(window, "learnButton").isChecked(); }));
    EXPECT_EQ(row(61), "*MIDI 0, Channel 1, CC 22");
    EXPECT_EQ(window.links().rowOf(leafOf(window, "Turn")), 61);
}

// A gamepad's right stick, a trigger and a button beyond the fixed rows, and a key other than
// the space bar, are learned onto rows of their own after the fixed ones, each on its own channel.
TEST_F(LearnControllerTest, ControlsWithoutAFixedRowAreLearnedOntoRowsOfTheirOwn) {
    constexpr size_t kJoystick0 = 0;
    constexpr size_t kKeyboard = 4;
    struct Case {
        const char* part;
        size_t device;
        InputEvent moved;
        const char* row;
    };
    const Case cases[] = {
        {"Nod", kJoystick0, {kJoystickDevice, 0, 3, 80.0f}, "Joystick 0, Axis 3"},  // right stick
        {"Turn", kJoystick0, {kJoystickDevice, 0, 2, -100.0f}, "Joystick 0, Axis 2"},  // trigger
        {"Paw", kJoystick0, {kJoystickDevice, 0, 32, 100.0f}, "Joystick 0, Button 13"},
        {"Ear - left", kKeyboard, {kKeyboardDevice, 0, 30, 1.0f}, "Key - A"},
    };
    int expectedRow = ControllerList::kRows;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        select(c.part);
        startLearning();
        devices[c.device]->push(c.moved);
        ASSERT_TRUE(
            waitUntil([&] { return !named<QPushButton>(window, "learnButton").isChecked(); }));
        EXPECT_TRUE(modals.boxes.empty()) << modals.boxes.front().toStdString();
        EXPECT_EQ(window.links().rowOf(leafOf(window, c.part)), expectedRow);
        EXPECT_EQ(row(expectedRow), std::string("*") + c.row);
        EXPECT_EQ(leafOf(window, c.part)->text(0).toStdString(),
                  std::string(c.part) + " - " + c.row);
        ++expectedRow;
    }
}

// A learned MIDI control and a link's shaping are saved with the setting and come back on Open.
TEST_F(LearnControllerTest, LearnedControlsAndShapingComeBackOnOpen) {
    select("Nod");
    startLearning();
    midi().push(midiControl(21, 40.0f));
    ASSERT_TRUE(waitUntil([&] { return !named<QPushButton>(window, "learnButton").isChecked(); }));
    window.shapingPanel().invertBox().setChecked(true);
    window.shapingPanel().deadzoneBox().setValue(0.08);

    modals.fileAnswers.push_back(QString::fromStdString(show.file("learned.gxs")));
    namedAction(window, "saveSetting")->trigger();
    std::ifstream file(show.file("learned.gxs"));
    const std::string saved{std::istreambuf_iterator<char>(file), {}};
    EXPECT_NE(saved.find(R"(control="cc21" invert="1" deadzone="0.08")"), std::string::npos)
        << saved;

    modals.fileAnswers.push_back(QString::fromStdString(show.file("show.ssf")));
    namedAction(window, "newSetting")
        ->trigger();  // the rows of the fixed controllers only, no links
    ASSERT_EQ(window.controllerList().count(), 60);
    modals.fileAnswers.push_back(QString::fromStdString(show.file("learned.gxs")));
    namedAction(window, "openSetting")->trigger();
    ASSERT_EQ(window.controllerList().count(), 61);
    EXPECT_EQ(row(60), "*MIDI 0, Channel 1, CC 21");
    EXPECT_EQ(leafOf(window, "Nod")->text(0).toStdString(), "Nod - MIDI 0, Channel 1, CC 21");
    const Shaping shaping = window.links().shapingOf(leafOf(window, "Nod"));
    EXPECT_TRUE(shaping.invert);
    EXPECT_FLOAT_EQ(shaping.deadzone, 0.08f);
}

TEST_F(LearnControllerTest, EscapeAndASecondClickCancel) {
    select("Nod");
    startLearning();
    QTest::keyClick(&window.partTree(), Qt::Key_Escape);
    EXPECT_FALSE(named<QPushButton>(window, "learnButton").isChecked());
    EXPECT_EQ(status(), "Nod - Nothing");
    EXPECT_FALSE(window.inputManager().isListening());

    startLearning();
    QTest::keyClick(&window.partTree(), Qt::Key_Down);  // keys reach no control while learning
    EXPECT_EQ(window.partTree().currentItem(), leafOf(window, "Nod"));
    named<QPushButton>(window, "learnButton").click();
    EXPECT_FALSE(named<QPushButton>(window, "learnButton").isChecked());
    midi().push(midiControl(21, 40.0f));
    QTest::qWait(60);
    EXPECT_EQ(window.links().rowOf(leafOf(window, "Nod")), 0) << "nothing learned after cancel";

    startLearning();
    clickRow(window, 9);  // chosen by hand: learning ends with the click's link
    EXPECT_FALSE(named<QPushButton>(window, "learnButton").isChecked());
    EXPECT_EQ(status(), "Nod - Joystick 0, X Axis");
    EXPECT_FALSE(window.inputManager().isListening());
}

TEST_F(LearnControllerTest, ShapingBoxesEditTheSelectedLink) {
    ShapingPanel& panel = window.shapingPanel();
    select("Nod");
    EXPECT_FALSE(panel.invertBox().isEnabled()) << "Nod has no controller to shape";
    clickRow(window, 9);  // joystick 0, X axis
    EXPECT_TRUE(panel.invertBox().isEnabled());
    panel.invertBox().setChecked(true);
    panel.maxBox().setValue(50.0);
    const Shaping shaping = window.links().shapingOf(leafOf(window, "Nod"));
    EXPECT_TRUE(shaping.invert);
    EXPECT_EQ(shaping.max, 50.0f);
    EXPECT_DOUBLE_EQ(panel.outputFor(100.0), -100.0);  // inverted, then onto -100..50
    EXPECT_DOUBLE_EQ(panel.outputFor(-100.0), 50.0);

    select("Turn");
    EXPECT_FALSE(panel.invertBox().isChecked()) << "the boxes show the selected part's link";
    select("Nod");
    EXPECT_TRUE(panel.invertBox().isChecked());
    EXPECT_EQ(panel.maxBox().value(), 50.0);
}

}  // namespace
}  // namespace gantrix

namespace gantrix {
namespace {

using namespace testing;

uint16_t freeUdpPort() {
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    close(probe);
    return ntohs(address.sin_port);
}

// Learning with a real OSC message sent by liblo: the address gets its row, linked to the part,
// and the row shows the address's live value while the controllers are tested.
TEST(LearnOsc, AnOscMessageIsLearnedAndItsRowShowsItsLiveValue) {
    TempFolder show;
    writeShow(show);
    ScriptedInteraction modals;
    std::vector<ControllerKind> kinds = idleDevices();
    for (ControllerKind& kind : kinds) {
        if (kind.type == kOscDevice)
            kind = oscKind();  // its real device
    }
    MainWindow window{modals, kinds};
    const uint16_t port = freeUdpPort();
    window.oscInput().use(OscEndpoint{"127.0.0.1", port}, false);
    EXPECT_EQ(named<QLabel>(window, "oscInputState").text(),
              QString("OSC in: 127.0.0.1:%1").arg(port));
    window.show();
    modals.fileAnswers.push_back(QString::fromStdString(show.file("show.ssf")));
    namedAction(window, "newSetting")->trigger();
    const int fixedRows = window.controllerList().count();
    window.partTree().setCurrentItem(leafOf(window, "Nod"));
    named<QPushButton>(window, "learnButton").click();
    ASSERT_TRUE(named<QPushButton>(window, "learnButton").isChecked());

    lo_address sender = lo_address_new("127.0.0.1", std::to_string(port).c_str());
    // The device listens once the polling thread started it; until then a message is lost.
    EXPECT_TRUE(waitUntil([&] {
        lo_send(sender, "/learn/jaw", "f", 1.0f);
        return !named<QPushButton>(window, "learnButton").isChecked();
    }));
    ASSERT_EQ(window.controllerList().count(), fixedRows + 1);
    EXPECT_EQ(window.controllerList().item(fixedRows)->text().toStdString(), "*OSC /learn/jaw");
    EXPECT_EQ(leafOf(window, "Nod")->text(0).toStdString(), "Nod - OSC /learn/jaw");

    window.testControllersAction()->trigger();
    ASSERT_TRUE(window.inputManager().isListening());
    const QModelIndex row = window.controllerList().model()->index(fixedRows, 0);
    EXPECT_TRUE(waitUntil([&] {
        lo_send(sender, "/learn/jaw", "f", 0.75f);
        return LiveValueDelegate::shownText(row) == "50";
    })) << LiveValueDelegate::shownText(row).toStdString();
    // An address nobody linked gets a row per argument once it sends, with its value.
    const auto shownAt = [&](int r) {
        return LiveValueDelegate::shownText(window.controllerList().model()->index(r, 0));
    };
    EXPECT_TRUE(waitUntil([&] {
        lo_send(sender, "/learn/brow", "ff", 0.0f, 0.25f);
        return window.controllerList().count() == fixedRows + 3 && shownAt(fixedRows + 2) == "-50";
    }));
    ASSERT_EQ(window.controllerList().count(), fixedRows + 3);
    EXPECT_EQ(window.controllerList().item(fixedRows + 1)->text().toStdString(), "OSC /learn/brow");
    EXPECT_EQ(shownAt(fixedRows + 1), "-100");
    EXPECT_EQ(window.controllerList().item(fixedRows + 2)->text().toStdString(),
              "OSC /learn/brow [1]");
    window.testControllersAction()->trigger();
    lo_address_free(sender);
}

}  // namespace
}  // namespace gantrix
