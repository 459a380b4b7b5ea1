// Learning a link and shaping it in the real window, offscreen, over scripted devices: the Learn
// button links what moves exactly as a click on its row, a MIDI control gets its own row, Escape
// and a second click cancel, and the shaping boxes edit the selected part's link.
#include "controller/app/learn_controller.h"
#include "controller/app/app_test_support.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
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

#include "controller/app/shaping_panel.h"
#include "controller/app/show_test_support.h"
#include "controller/engine/input_manager.h"
#include "controller/input/midi_control.h"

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
