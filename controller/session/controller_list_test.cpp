// The controller list: the rows the default kinds offer (today's 60, in order, with their texts,
// keys and pictures), the view that shows them, and the reset that New and Open run first.
#include "controller/session/controller_list.h"
#include "controller/diag/trace.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "controller/kinds/default_kinds.h"
#include "tools/testing/temp_folder.h"

namespace gantrix {
namespace {

// Records what the list tells its view.
class RecordingView : public ControllerRowsView {
public:
    // The count is kept beside the rows because an empty vector alone cannot tell whether the list
    // cleared its view once, several times or not at all.
    void clearRows() override {
        rows.clear();
        ++clears;
    }
    void appendRow(const std::string& text) override { rows.push_back(text); }
    // at() throws for a row that was never appended, so a list that is out of step with its view
    // fails the test instead of writing past the end.
    void setRowText(int row, const std::string& text) override { rows.at(row) = text; }

    std::vector<std::string> rows;
    int clears = 0;
};

// Each test gets a fresh list, view and log folder. The view is not attached here: a test that
// wants it calls setView before build, since the list does not replay earlier rows to a view set
// later. Tests that leave it out run the list with a null view.
class ControllerListTest : public ::testing::Test {
protected:
    // Every build traces; the lines go to a folder of the test's own, not the user's log.
    void SetUp() override {
        ASSERT_FALSE(logs.path().empty());
        // The 1 overwrites a value already in the environment. It has to be set before a test
        // builds, because the last test reads the trace from below this folder.
        setenv("XDG_STATE_HOME", logs.path().c_str(), 1);
    }

    test_services::TempFolder logs{"controller-list"};
    const std::vector<ControllerKind> kinds = defaultControllerKinds();
    ControllerList list;
    RecordingView view;
};

// One line of the table below, in the order of its initialisers. It has no column for links, which
// the test compares with 0 on every row, nor for control.
struct ExpectedRow {
    const char* text;
    int type;
    int id;
    int channel;
    const char* bitmap;
    int picture;
};

// The controller list as the program has always offered it, row by row.
const ExpectedRow kTodaysRows[] = {
    {"Nothing", -1, 0, 0, "joy-but-0.bmp", 0},
    {"Joystick 0, Button 1", 1, 0, 20, "joy-but-1.bmp", 0},
    {"Joystick 0, Button 2", 1, 0, 21, "joy-but-2.bmp", 0},
    {"Joystick 0, Button 3", 1, 0, 22, "joy-but-3.bmp", 0},
    {"Joystick 0, Button 4", 1, 0, 23, "joy-but-4.bmp", 0},
    {"Joystick 0, Button 5", 1, 0, 24, "joy-but-5.bmp", 0},
    {"Joystick 0, Button 6", 1, 0, 25, "joy-but-6.bmp", 0},
    {"Joystick 0, Button 7", 1, 0, 26, "joy-but-7.bmp", 0},
    {"Joystick 0, Button 8", 1, 0, 27, "joy-but-8.bmp", 0},
    {"Joystick 0, X Axis", 1, 0, 0, "joy-x-axis.bmp", 0},
    {"Joystick 0, Y Axis", 1, 0, 1, "joy-y-axis.bmp", 0},
    {"Joystick 0, Z Rotate", 1, 0, 5, "joy-z-axis.bmp", 0},
    {"Joystick 0, Hat X", 1, 0, 6, "joy-hy-axis.bmp", 0},
    {"Joystick 0, Hat Y", 1, 0, 7, "joy-hx-axis.bmp", 0},
    {"Joystick 0, Slider 0", 1, 0, 10, "joy-slider.bmp", 0},
    {"Joystick 1, Button 1", 1, 1, 20, "joy-but-1.bmp", 0},
    {"Joystick 1, Button 2", 1, 1, 21, "joy-but-2.bmp", 0},
    {"Joystick 1, Button 3", 1, 1, 22, "joy-but-3.bmp", 0},
    {"Joystick 1, Button 4", 1, 1, 23, "joy-but-4.bmp", 0},
    {"Joystick 1, Button 5", 1, 1, 24, "joy-but-5.bmp", 0},
    {"Joystick 1, Button 6", 1, 1, 25, "joy-but-6.bmp", 0},
    {"Joystick 1, Button 7", 1, 1, 26, "joy-but-7.bmp", 0},
    {"Joystick 1, Button 8", 1, 1, 27, "joy-but-8.bmp", 0},
    {"Joystick 1, X Axis", 1, 1, 0, "joy-x-axis.bmp", 0},
    {"Joystick 1, Y Axis", 1, 1, 1, "joy-y-axis.bmp", 0},
    {"Joystick 1, Z Rotate", 1, 1, 5, "joy-z-axis.bmp", 0},
    {"Joystick 1, Hat X", 1, 1, 6, "joy-hy-axis.bmp", 0},
    {"Joystick 1, Hat Y", 1, 1, 7, "joy-hx-axis.bmp", 0},
    {"Joystick 1, Slider 0", 1, 1, 10, "joy-slider.bmp", 0},
    {"Joystick 2, Button 1", 1, 2, 20, "joy-but-1.bmp", 0},
    {"Joystick 2, Button 2", 1, 2, 21, "joy-but-2.bmp", 0},
    {"Joystick 2, Button 3", 1, 2, 22, "joy-but-3.bmp", 0},
    {"Joystick 2, Button 4", 1, 2, 23, "joy-but-4.bmp", 0},
    {"Joystick 2, Button 5", 1, 2, 24, "joy-but-5.bmp", 0},
    {"Joystick 2, Button 6", 1, 2, 25, "joy-but-6.bmp", 0},
    {"Joystick 2, Button 7", 1, 2, 26, "joy-but-7.bmp", 0},
    {"Joystick 2, Button 8", 1, 2, 27, "joy-but-8.bmp", 0},
    {"Joystick 2, X Axis", 1, 2, 0, "joy-x-axis.bmp", 0},
    {"Joystick 2, Y Axis", 1, 2, 1, "joy-y-axis.bmp", 0},
    {"Joystick 2, Z Rotate", 1, 2, 5, "joy-z-axis.bmp", 0},
    {"Joystick 2, Hat X", 1, 2, 6, "joy-hy-axis.bmp", 0},
    {"Joystick 2, Hat Y", 1, 2, 7, "joy-hx-axis.bmp", 0},
    {"Joystick 2, Slider 0", 1, 2, 10, "joy-slider.bmp", 0},
    {"MIDI 0, Channel 1", 0, 0, 1, "midi1.bmp", 1},
    {"MIDI 0, Channel 2", 0, 0, 2, "midi2.bmp", 1},
    {"MIDI 0, Channel 3", 0, 0, 3, "midi3.bmp", 1},
    {"MIDI 0, Channel 4", 0, 0, 4, "midi4.bmp", 1},
    {"MIDI 0, Channel 5", 0, 0, 5, "midi5.bmp", 1},
    {"MIDI 0, Channel 6", 0, 0, 6, "midi6.bmp", 1},
    {"MIDI 0, Channel 7", 0, 0, 7, "midi7.bmp", 1},
    {"MIDI 0, Channel 8", 0, 0, 8, "midi8.bmp", 1},
    {"MIDI 0, Channel 9", 0, 0, 9, "midi9.bmp", 1},
    {"MIDI 0, Channel 10", 0, 0, 10, "midi10.bmp", 1},
    {"MIDI 0, Channel 11", 0, 0, 11, "midi11.bmp", 1},
    {"MIDI 0, Channel 12", 0, 0, 12, "midi12.bmp", 1},
    {"MIDI 0, Channel 13", 0, 0, 13, "midi13.bmp", 1},
    {"MIDI 0, Channel 14", 0, 0, 14, "midi14.bmp", 1},
    {"MIDI 0, Channel 15", 0, 0, 15, "midi15.bmp", 1},
    {"MIDI 0, Channel 16", 0, 0, 16, "midi16.bmp", 1},
    {"Key - Space", 2, 0, 57, "", 0},
};

// Builds once with the view attached and checks the result from three sides: entry by entry
// against the table, by the packed keys, and by what the view was told.
TEST_F(ControllerListTest, TheDefaultKindsOfferTodaysSixtyRowsInOrder) {
    list.setView(&view);
    list.build(kinds);
    // These two sizes are asserted, not just expected: the loop below indexes the table by row,
    // and a shorter table would be read past its end.
    ASSERT_EQ(list.rowCount(), ControllerList::kRows);
    ASSERT_EQ(std::size(kTodaysRows), static_cast<size_t>(ControllerList::kRows));
    EXPECT_EQ(list.nextIndex(), 60);
    EXPECT_EQ(list.entries().size(), 60u);

    for (int row = 0; row < ControllerList::kRows; ++row) {
        const ExpectedRow& expected = kTodaysRows[row];
        SCOPED_TRACE(expected.text);
        EXPECT_EQ(list.rowText(row), expected.text);
        const ControllerEntry* entry = list.find(row);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->type, expected.type);
        EXPECT_EQ(entry->id, expected.id);
        EXPECT_EQ(entry->channel, expected.channel);
        EXPECT_EQ(entry->bitmap, expected.bitmap);
        EXPECT_EQ(entry->picture, expected.picture);
        EXPECT_EQ(entry->links, 0);
        // rowOf returns the first match, so getting the same row back also shows that no earlier
        // row has this key.
        EXPECT_EQ(list.rowOf(entry->inputKey()), row);
    }
    // Every key but none is offered twice; "Nothing" packs with the type byte 255.
    std::vector<uint32_t> keys;
    for (const auto& [row, entry] : list.entries()) keys.push_back(entry.inputKey().key);
    // Sorting puts equal keys side by side, so adjacent_find reaching the end means that all 60
    // differ. Two rows with one key would leave the later one out of rowOf's reach.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
    EXPECT_EQ(list.find(0)->inputKey().key, 0xFF0000u);
    // Row 59 is the space bar: type 2 gives the 02, id 0 leaves the middle byte at 00, and channel
    // 57 is hex 39.
    EXPECT_EQ(list.find(59)->inputKey().key, 0x020039u);

    std::vector<std::string> texts;
    for (int row = 0; row < list.rowCount(); ++row) texts.push_back(list.rowText(row));
    // Comparing the whole vectors checks number, order and text at once, so a row appended twice
    // or not passed on would show.
    EXPECT_EQ(view.rows, texts);
}

// The list is built from whatever kinds are present, in their order.
TEST_F(ControllerListTest, RowsFollowTheKindsPresent) {
    // A kind made up for this test, with type 7, which none of the default rows uses. It shows
    // that the list takes its rows from the kinds it is given and has no fixed set of types.
    ControllerKind pedal;
    pedal.name = "pedal";
    // The second picture name has 44 characters, so the list keeps the first 31, up to
    // "a-picture-name-longer-than-31-c".
    pedal.rows = {{"Pedal, Left", 7, 0, 1, "pedal-left.bmp", 0},
                  {"Pedal, Right", 7, 0, 2, "a-picture-name-longer-than-31-characters.bmp", 1}};
    // One row, two rows and one row give the indexes 0, 1 to 2, and 3. The vector is a temporary,
    // which is enough because build keeps its own copy.
    list.build({nothingKind(), pedal, keyboardKind()});
    ASSERT_EQ(list.rowCount(), 4);
    EXPECT_EQ(list.rowText(0), "Nothing");
    EXPECT_EQ(list.rowText(2), "Pedal, Right");
    EXPECT_EQ(list.find(2)->channel, 2);
    EXPECT_EQ(list.find(2)->bitmap.size(), ControllerEntry::kMaxBitmap);  // the 32-byte field
    EXPECT_EQ(list.rowText(3), "Key - Space");
    // The pedal has rows for channels 1 and 2 only. rowOf just searches and adds nothing, unlike
    // rowFor, which would go on to ask the kind for a row.
    EXPECT_EQ(list.rowOf(InputKey(7, 0, 3)), -1);
}

TEST_F(ControllerListTest, ResetEmptiesEntriesRowsAndCounterAndARebuildStartsUnlinked) {
    list.setView(&view);
    list.build(kinds);
    // Row 9 is the first X axis, after "Nothing" and eight buttons. find gives a pointer to const
    // into the map, so a change is made on a copy and handed back through replace. The copy also
    // outlives the reset below, which a pointer would not.
    ControllerEntry linked = *list.find(9);
    linked.links = 2;
    ASSERT_TRUE(list.replace(9, linked));
    // The link count and the mark are stored apart: replace leaves the text alone and setRowText
    // leaves the entry alone, so a caller that wants both changed must make both calls.
    ASSERT_TRUE(list.setRowText(9, "*Joystick 0, X Axis"));
    EXPECT_EQ(view.rows[9], "*Joystick 0, X Axis");

    list.reset();
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_TRUE(list.entries().empty());
    EXPECT_EQ(list.nextIndex(), 0);
    EXPECT_TRUE(view.rows.empty());
    // Exactly one, because build only appends and reset is what clears the view.
    EXPECT_EQ(view.clears, 1);
    EXPECT_EQ(list.find(9), nullptr);

    // The rebuilt row is unmarked and unlinked because replace and setRowText changed only the
    // list's own entries and texts, never the kinds the rows come from.
    list.build(kinds);
    EXPECT_EQ(list.rowText(9), "Joystick 0, X Axis");
    EXPECT_EQ(list.find(9)->links, 0);
}

// With 60 rows the valid indexes are 0 to 59, so 60 is the first one past the end and -1 is what a
// failed rowOf returns. Passing either on must be refused without changing the list.
TEST_F(ControllerListTest, RowsOutsideTheListAreRefused) {
    list.build(kinds);
    EXPECT_EQ(list.find(-1), nullptr);
    EXPECT_EQ(list.find(60), nullptr);
    EXPECT_FALSE(list.replace(60, ControllerEntry{}));
    EXPECT_FALSE(list.setRowText(60, "x"));
    EXPECT_FALSE(list.setRowText(-1, "x"));
    EXPECT_EQ(list.rowText(60), "");
    // A refused setRowText must not grow the list to make room for the row.
    EXPECT_EQ(list.rowCount(), 60);
}

// Regression: the trace line was written only by the build that made the keyboard device, so
// the builds of later New and Open left no line.
TEST_F(ControllerListTest, EveryBuildTracesAddingTheKeyboard) {
    for (int build = 0; build < 3; ++build) {
        // Without this the rows would pile up, as build appends to what is there. On the first
        // pass the list is already empty and the reset changes nothing.
        list.reset();
        list.build(kinds);
    }
    // Without the flush the file could be read before the last lines are in it.
    flushLogs();  // the log writer writes on its own thread
    std::ifstream trace(logs.path() + "/gantrix/debug.txt");
    std::ostringstream text;
    text << trace.rdbuf();
    // The whole file is compared, so a missing line, an extra one or a trace from another kind
    // fails. If the file cannot be opened, the text stays empty and the test fails too.
    EXPECT_EQ(text.str(),
              "Adding keyboard device\nAdding keyboard device\nAdding keyboard device\n");
}

}  // namespace
}  // namespace gantrix
