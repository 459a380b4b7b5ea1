// The controller list: its 60 rows with their entries, the devices behind them made and
// registered once, and the reset that New and Open run before every build.
#include "controller/input/controller_list.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "controller/engine/input_manager.h"
#include "controller/engine/mapping_table.h"
#include "controller/input/joystick_device.h"
#include "controller/input/keyboard_device.h"
#include "controller/input/midi_device.h"
#include "tools/testing/temp_folder.h"

namespace gantrix {
namespace {

// A device that does nothing; the list only creates and registers devices.
class IdleDevice : public InputDevice {
public:
    int start() override { return 0; }
    int stop() override { return 0; }
    int poll(EventList& events) override { return static_cast<int>(events.size()); }
};

// Records what the list tells its view.
class RecordingView : public ControllerRowsView {
public:
    void clearRows() override {
        rows.clear();
        ++clears;
    }
    void appendRow(const std::string& text) override { rows.push_back(text); }
    void setRowText(int row, const std::string& text) override { rows.at(row) = text; }

    std::vector<std::string> rows;
    int clears = 0;
};

// Devices that note which kind was asked for, in order.
struct RecordingFactory {
    std::vector<std::string> made;

    DeviceFactory factory() {
        DeviceFactory devices;
        devices.joystick = [this](int index) {
            made.push_back("joystick " + std::to_string(index));
            return std::make_unique<IdleDevice>();
        };
        devices.midi = [this](int port) {
            made.push_back("midi " + std::to_string(port));
            return std::make_unique<IdleDevice>();
        };
        devices.keyboard = [this](int index) {
            made.push_back("keyboard " + std::to_string(index));
            return std::make_unique<IdleDevice>();
        };
        return devices;
    }
};

class ControllerListTest : public ::testing::Test {
protected:
    // Every build traces; the lines go to a folder of the test's own, not the user's log.
    void SetUp() override {
        ASSERT_FALSE(logs.path().empty());
        setenv("XDG_STATE_HOME", logs.path().c_str(), 1);
    }

    test_services::TempFolder logs{"controller-list"};
    MappingTable table;
    InputManager manager{table};
    RecordingFactory recorder;
    ControllerList list{manager, recorder.factory()};
    RecordingView view;

    // How many devices the manager holds: registering one more returns the new count.
    int registeredDevices() { return manager.addDevice(probe) - 1 - probesAdded++; }

private:
    IdleDevice probe;
    int probesAdded = 0;
};

struct ExpectedRow {
    int row;
    const char* text;
    int type;
    int id;
    int channel;
    const char* bitmap;
    int picture;
};

TEST_F(ControllerListTest, BuildsTheSixtyRowsWithTheirEntries) {
    list.setView(&view);
    list.build();
    ASSERT_EQ(list.rowCount(), ControllerList::kRows);
    EXPECT_EQ(list.nextIndex(), 60);
    EXPECT_EQ(list.entries().size(), 60u);

    const ExpectedRow expected[] = {
        {0, "Nothing", -1, 0, 0, "joy-but-0.bmp", 0},
        {1, "Joystick 0, Button 1", 1, 0, 20, "joy-but-1.bmp", 0},
        {8, "Joystick 0, Button 8", 1, 0, 27, "joy-but-8.bmp", 0},
        {9, "Joystick 0, X Axis", 1, 0, 0, "joy-x-axis.bmp", 0},
        {10, "Joystick 0, Y Axis", 1, 0, 1, "joy-y-axis.bmp", 0},
        {11, "Joystick 0, Z Rotate", 1, 0, 5, "joy-z-axis.bmp", 0},
        {12, "Joystick 0, Hat X", 1, 0, 6, "joy-hy-axis.bmp", 0},
        {13, "Joystick 0, Hat Y", 1, 0, 7, "joy-hx-axis.bmp", 0},
        {14, "Joystick 0, Slider 0", 1, 0, 10, "joy-slider.bmp", 0},
        {15, "Joystick 1, Button 1", 1, 1, 20, "joy-but-1.bmp", 0},
        {28, "Joystick 1, Slider 0", 1, 1, 10, "joy-slider.bmp", 0},
        {29, "Joystick 2, Button 1", 1, 2, 20, "joy-but-1.bmp", 0},
        {42, "Joystick 2, Slider 0", 1, 2, 10, "joy-slider.bmp", 0},
        {43, "MIDI 0, Channel 1", 0, 0, 1, "midi1.bmp", 1},
        {58, "MIDI 0, Channel 16", 0, 0, 16, "midi16.bmp", 1},
        {59, "Key - Space", 2, 0, 57, "", 0},
    };
    for (const ExpectedRow& row : expected) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(list.rowText(row.row), row.text);
        const ControllerEntry* entry = list.find(row.row);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->type, row.type);
        EXPECT_EQ(entry->id, row.id);
        EXPECT_EQ(entry->channel, row.channel);
        EXPECT_EQ(entry->bitmap, row.bitmap);
        EXPECT_EQ(entry->picture, row.picture);
        EXPECT_EQ(entry->links, 0);
    }
    // Every key but none is offered twice; "Nothing" packs with the type byte 255.
    std::vector<uint32_t> keys;
    for (const auto& [row, entry] : list.entries()) keys.push_back(entry.inputKey().key);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
    EXPECT_EQ(list.find(0)->inputKey().key, 0xFF0000u);
    EXPECT_EQ(list.find(59)->inputKey().key, 0x020039u);

    std::vector<std::string> texts;
    for (int row = 0; row < list.rowCount(); ++row) texts.push_back(list.rowText(row));
    EXPECT_EQ(view.rows, texts);
}

TEST_F(ControllerListTest, MakesAndRegistersTheFiveDevicesOnlyAtTheFirstBuild) {
    list.build();
    EXPECT_EQ(recorder.made, (std::vector<std::string>{"joystick 0", "joystick 1", "joystick 2",
                                                       "midi 0", "keyboard 0"}));
    ASSERT_EQ(list.devices().size(), 5u);
    EXPECT_EQ(registeredDevices(), 5);

    // New and Open rebuild the list over the same devices: nothing is made or registered again.
    const InputDevice* firstJoystick = list.devices()[0].get();
    list.reset();
    list.build();
    list.reset();
    list.build();
    EXPECT_EQ(recorder.made.size(), 5u);
    EXPECT_EQ(list.devices()[0].get(), firstJoystick);
    EXPECT_EQ(registeredDevices(), 5);
    EXPECT_EQ(list.rowCount(), 60);
}

TEST_F(ControllerListTest, ResetEmptiesEntriesRowsAndCounterAndARebuildStartsUnlinked) {
    list.setView(&view);
    list.build();
    ControllerEntry linked = *list.find(9);
    linked.links = 2;
    ASSERT_TRUE(list.replace(9, linked));
    ASSERT_TRUE(list.setRowText(9, "*Joystick 0, X Axis"));
    EXPECT_EQ(view.rows[9], "*Joystick 0, X Axis");

    list.reset();
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_TRUE(list.entries().empty());
    EXPECT_EQ(list.nextIndex(), 0);
    EXPECT_TRUE(view.rows.empty());
    EXPECT_EQ(view.clears, 1);
    EXPECT_EQ(list.find(9), nullptr);

    list.build();
    EXPECT_EQ(list.rowText(9), "Joystick 0, X Axis");
    EXPECT_EQ(list.find(9)->links, 0);
}

TEST_F(ControllerListTest, RowsOutsideTheListAreRefused) {
    list.build();
    EXPECT_EQ(list.find(-1), nullptr);
    EXPECT_EQ(list.find(60), nullptr);
    EXPECT_FALSE(list.replace(60, ControllerEntry{}));
    EXPECT_FALSE(list.setRowText(60, "x"));
    EXPECT_FALSE(list.setRowText(-1, "x"));
    EXPECT_EQ(list.rowText(60), "");
    EXPECT_EQ(list.rowCount(), 60);
}

// The program's own devices, in the order the input manager polls them.
TEST(ControllerListDevices, TheSystemDevicesAreThreeJoysticksMidiAndKeyboard) {
    test_services::TempFolder logs("controller-list");
    ASSERT_FALSE(logs.path().empty());
    setenv("XDG_STATE_HOME", logs.path().c_str(), 1);
    MappingTable table;
    InputManager manager(table);
    ControllerList list(manager);
    list.build();
    const auto& devices = list.devices();
    ASSERT_EQ(devices.size(), 5u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NE(dynamic_cast<JoystickDevice*>(devices[i].get()), nullptr) << i;
    }
    EXPECT_NE(dynamic_cast<MidiDevice*>(devices[3].get()), nullptr);
    EXPECT_NE(dynamic_cast<KeyboardDevice*>(devices[4].get()), nullptr);

    std::ifstream trace(logs.path() + "/gantrix/debug.txt");
    std::ostringstream text;
    text << trace.rdbuf();
    EXPECT_NE(text.str().find("Adding keyboard device\n"), std::string::npos);
}

// Regression: the trace line was written only by the build that made the keyboard device, so
// the builds of later New and Open left no line.
TEST_F(ControllerListTest, EveryBuildTracesAddingTheKeyboard) {
    for (int build = 0; build < 3; ++build) {
        list.reset();
        list.build();
    }
    std::ifstream trace(logs.path() + "/gantrix/debug.txt");
    std::ostringstream text;
    text << trace.rdbuf();
    EXPECT_EQ(text.str(), "Adding keyboard device\nAdding keyboard device\nAdding keyboard device\n");
}

}  // namespace
}  // namespace gantrix
