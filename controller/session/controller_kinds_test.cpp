// The kinds of controller as the session's parts use them: the default kinds' descriptors learn
// and name rows as the program always has, and a kind none of the parts has heard of (a scripted
// one) gets its rows, is learned, names its added rows and carries its own settings attributes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <charconv>

#include <optional>
#include <string>
#include <vector>

#include "controller/files/settings_info.h"
#include "controller/input/midi_control.h"
#include "controller/kinds/default_kinds.h"
#include "controller/session/control_learner.h"
#include "controller/session/controller_list.h"
#include "tools/testing/temp_folder.h"

namespace gantrix {
namespace {

class ControllerKindsTest : public ::testing::Test {
protected:
    // Every build of the list traces; the lines go to a folder of the test's own.
    void SetUp() override {
        // An empty path must stop the test here: XDG treats an empty variable as unset, and the
        // traces could end up in the user's own state folder.
        ASSERT_FALSE(logs.path().empty());
        // The variable outlives the test, being set for the whole process, so each SetUp()
        // overwrites the value left by the one before.
        setenv("XDG_STATE_HOME", logs.path().c_str(), 1);
    }

    test_services::TempFolder logs{"controller-kinds"};
};

// Takes plain ints so that the cases can pass literals and variables alike; the casts are needed
// because braces reject narrowing to 16 bits. The value fills two fields of the event, and
// controlOnly keeps its default.
InputEvent reading(int32_t type, int id, int channel, float value, uint16_t control = 0) {
    return {type, static_cast<int16_t>(id), static_cast<int16_t>(channel), value, control, value};
}

// Each default kind's rows carry its type code, and no two kinds share one (a key names its kind).
TEST_F(ControllerKindsTest, EveryDefaultKindHasATypeCodeOfItsOwn) {
    const std::vector<ControllerKind> kinds = defaultControllerKinds();
    for (const ControllerKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // Comparing addresses is what catches a shared code: if two kinds had the same type, the
        // lookup could return only one of them and the other would fail here.
        EXPECT_EQ(kindOfType(kinds, kind.type), &kind);
        for (const ControllerRow& row : kind.rows) EXPECT_EQ(row.type, kind.type) << row.text;
    }
}

// What "moved" means for each default kind, and the key a learned link gets.
TEST_F(ControllerKindsTest, TheDefaultKindsLearnAsTheProgramAlwaysHas) {
    // moved() and keyOf() are asked directly, without resting() or offer(), so each case brings
    // its own resting value and none depends on the one before.
    const ControlLearner learner(defaultControllerKinds());
    // Also passed with a joystick reading below, to show that keyOf() drops the control for a kind
    // that does not learn it.
    const uint16_t cc21 = MidiControl{MidiControl::Kind::cc, 21}.code();
    struct Case {
        const char* what;
        InputEvent event;
        float rest;
        bool moved;
        InputKey key;
    };
    // A quarter of an axis's range is 50 here. From a centre of 0, a reading of 49 falls short and
    // -50 is enough; a trigger resting at -100 must reach -50, as -51 is only 49 away. Distance
    // does not matter for a button or key: the button at 1 counts as pressed even with a resting
    // value of 1, and the key going from 1 to 0 does not count.
    const Case cases[] = {
        {"axis jitter below a quarter", reading(kJoystickDevice, 0, 0, 49.0f), 0.0f, false,
         InputKey(kJoystickDevice, 0, 0)},
        {"axis a quarter from its centre", reading(kJoystickDevice, 0, 0, -50.0f), 0.0f, true,
         InputKey(kJoystickDevice, 0, 0)},
        {"trigger resting at one end, moved less", reading(kJoystickDevice, 1, 5, -51.0f), -100.0f,
         false, InputKey(kJoystickDevice, 1, 5)},
        {"trigger moved a quarter from its end", reading(kJoystickDevice, 1, 5, -50.0f), -100.0f,
         true, InputKey(kJoystickDevice, 1, 5)},
        {"slider", reading(kJoystickDevice, 2, 10, 80.0f), 20.0f, true,
         InputKey(kJoystickDevice, 2, 10)},
        {"button pressed", reading(kJoystickDevice, 0, 21, 1.0f), 1.0f, true,
         InputKey(kJoystickDevice, 0, 21)},
        {"button released", reading(kJoystickDevice, 0, 21, 0.0f), 0.0f, false,
         InputKey(kJoystickDevice, 0, 21)},
        {"a joystick names no control", reading(kJoystickDevice, 0, 1, 90.0f, cc21), 0.0f, true,
         InputKey(kJoystickDevice, 0, 1)},
        {"key pressed", reading(kKeyboardDevice, 0, 57, 1.0f), 0.0f, true,
         InputKey(kKeyboardDevice, 0, 57)},
        {"key released", reading(kKeyboardDevice, 0, 57, 0.0f), 1.0f, false,
         InputKey(kKeyboardDevice, 0, 57)},
        {"any MIDI message, with its control", reading(kMidiDevice, 1, 3, 0.0f, cc21), 0.0f, true,
         InputKey(kMidiDevice, 1, 3, cc21)},
        {"a MIDI channel message", reading(kMidiDevice, 0, 16, 0.0f), 5.0f, true,
         InputKey(kMidiDevice, 0, 16)},
        {"\"Nothing\" is never learned", reading(kNoController, 0, 0, 100.0f), 0.0f, false,
         InputKey(kNoController, 0, 0)},
        {"a type no kind has", reading(9, 0, 0, 100.0f), 0.0f, false, InputKey(9, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(learner.moved(c.event, c.rest), c.moved);
        // The key is checked for readings that did not move as well, because resting() files every
        // reading under its key. A type without a rule still gets one, with control 0.
        EXPECT_EQ(learner.keyOf(c.event), c.key);
    }
}

// What Learn links after a sequence of MIDI readings: a 14-bit pair when both of its halves move
// (in either order, in one poll or the next), otherwise the first control that moved.
TEST_F(ControllerKindsTest, LearningMidiTakesThePairWhenBothHalvesMove) {
    using Kind = MidiControl::Kind;
    // In MIDI, controllers 0 to 31 are coarse parts and each has its fine part 32 higher, so 7
    // belongs with 39, and 40 belongs with 8.
    const auto cc = [](uint8_t n) { return MidiControl{Kind::cc, n}.code(); };
    const uint16_t pair7 = MidiControl{Kind::cc14, 7}.code();
    // The pair's own reading, as it arrives beside those of its halves. offer() skips it because
    // of controlOnly, so the pair can be found only through refine().
    InputEvent pairEvent = reading(kMidiDevice, 0, 1, 0.0f, pair7);
    pairEvent.controlOnly = true;
    // Each list in polls is one call of offer(), and learned is the key expected after the last.
    // In the first case controller 7 sets the find, the pair's reading is skipped, and 39 then
    // makes refine() put the pair in its place. Controllers 70 and 102 are also 32 apart but lie
    // above the paired range, so the first one stays.
    const struct {
        const char* what;
        std::vector<EventList> polls;
        InputKey learned;
    } cases[] = {
        {"coarse and fine part",
         {{reading(kMidiDevice, 0, 1, 0.0f, cc(7)), pairEvent,
           reading(kMidiDevice, 0, 1, 0.0f, cc(39)), pairEvent}},
         InputKey(kMidiDevice, 0, 1, pair7)},
        {"fine part first, coarse part a poll later",
         {{reading(kMidiDevice, 0, 1, 0.0f, cc(39))}, {reading(kMidiDevice, 0, 1, 0.0f, cc(7))}},
         InputKey(kMidiDevice, 0, 1, pair7)},
        {"coarse part alone",
         {{reading(kMidiDevice, 0, 1, 0.0f, cc(7)), pairEvent}},
         InputKey(kMidiDevice, 0, 1, cc(7))},
        {"a fine part of another channel",
         {{reading(kMidiDevice, 0, 1, 0.0f, cc(7)), reading(kMidiDevice, 0, 2, 0.0f, cc(39))}},
         InputKey(kMidiDevice, 0, 1, cc(7))},
        {"another pair's fine part",
         {{reading(kMidiDevice, 0, 1, 0.0f, cc(7)), reading(kMidiDevice, 0, 1, 0.0f, cc(40))}},
         InputKey(kMidiDevice, 0, 1, cc(7))},
        {"controls beyond the pairs",
         {{reading(kMidiDevice, 0, 1, 0.0f, cc(70)), reading(kMidiDevice, 0, 1, 0.0f, cc(102))}},
         InputKey(kMidiDevice, 0, 1, cc(70))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ControlLearner learner(defaultControllerKinds());
        // An empty baseline makes every resting value 0, which does here because any MIDI message
        // counts as moved.
        learner.resting({});
        for (const EventList& poll : c.polls) learner.offer(poll);
        // The optional is compared with the key as it is, so a case that learned nothing fails
        // instead of reading an empty optional.
        EXPECT_EQ(learner.learned(), c.learned);
    }
}

// The rows the default kinds add on demand: MIDI channels of other ports and MIDI controls, named
// as always; nothing for a joystick or key without a row.
TEST_F(ControllerKindsTest, TheDefaultKindsNameTheRowsTheyAdd) {
    // All cases share this list, and rows added for one are still there for the next; row counts
    // are therefore compared with the count just before each request.
    ControllerList list;
    list.build(defaultControllerKinds());
    const uint16_t bend = MidiControl{MidiControl::Kind::bend, 0}.code();
    const uint16_t note60 = MidiControl{MidiControl::Kind::note, 60}.code();
    struct Case {
        InputKey key;
        const char* text;  // null: no row
        const char* bitmap;
        // The default suits the MIDI cases, so the joystick and keyboard cases state their own; it
        // is not read where text is null.
        int picture = 1;
    };
    // The cases sit on both sides of the limits: MIDI channel 16 gets a row but 17 and 0 do not,
    // and joystick channel 123 gets one but 124 does not. A joystick button's number is its
    // channel less 19, so 28 is button 9 and 119 is button 100. A joystick key that carries a
    // control is refused too.
    const Case cases[] = {
        {InputKey(kMidiDevice, 0, 5), "MIDI 0, Channel 5", "midi5.bmp"},  // a fixed row
        {InputKey(kMidiDevice, 2, 16), "MIDI 2, Channel 16", "midi16.bmp"},
        {InputKey(kMidiDevice, 2, 17), nullptr, nullptr},
        {InputKey(kMidiDevice, 2, 0), nullptr, nullptr},
        {InputKey(kMidiDevice, 0, 3, bend), "MIDI 0, Channel 3, Pitch bend", "midi3.bmp"},
        {InputKey(kMidiDevice, 4, 1, note60), "MIDI 4, Channel 1, Note 60", "midi1.bmp"},
        {InputKey(kJoystickDevice, 3, 0), "Joystick 3, X Axis", "joy-x-axis.bmp", 0},
        {InputKey(kJoystickDevice, 0, 3), "Joystick 0, Axis 3", "", 2},
        {InputKey(kJoystickDevice, 1, 28), "Joystick 1, Button 9", "", 2},
        {InputKey(kJoystickDevice, 0, 119), "Joystick 0, Button 100", "", 2},
        {InputKey(kJoystickDevice, 0, 123), "Joystick 0, Hat 3 Y", "", 2},
        {InputKey(kJoystickDevice, 0, 124), nullptr, nullptr},
        {InputKey(kJoystickDevice, 0, 3, 1), nullptr, nullptr},
        {InputKey(kKeyboardDevice, 0, 57), "Key - Space", "", 0},  // the fixed row
        {InputKey(kKeyboardDevice, 0, 30), "Key - A", "", 0},
        {InputKey(kKeyboardDevice, 0, 29), "Key - Left Ctrl", "", 0},
        {InputKey(kKeyboardDevice, 0, 108), "Key - Down", "", 0},
        {InputKey(kKeyboardDevice, 0, 183), "Key - Code 183", "", 0},
        {InputKey(kKeyboardDevice, 1, 30), nullptr, nullptr},  // one keyboard only
        {InputKey(kNoController, 1, 0), nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.key);
        const int before = list.rowCount();
        const int row = list.rowFor(c.key);
        if (c.text == nullptr) {
            EXPECT_EQ(row, -1);
            EXPECT_EQ(list.rowCount(), before);
            continue;
        }
        // Has to stop the test on failure, because the result of find() is dereferenced below
        // without a check.
        ASSERT_GE(row, 0);
        EXPECT_EQ(list.rowText(row), c.text);
        EXPECT_EQ(list.find(row)->inputKey(), c.key);
        EXPECT_EQ(list.find(row)->bitmap, c.bitmap);
        EXPECT_EQ(list.find(row)->picture, c.picture);
        EXPECT_EQ(list.rowFor(c.key), row) << "a second ask finds the same row";
    }
}

// A kind the list, the learner and the settings file know nothing of: a dial box of type 7 whose
// dials are learned when turned by 10, whose buttons get rows when learned, and whose links store
// the dial's detent in an attribute of its own.
ControllerKind dialBoxKind() {
    ControllerKind kind;
    kind.name = "dials";
    // Keys lead to their kind through this code, so it must differ from those of the default
    // kinds, and the rows below have to repeat it.
    kind.type = 7;
    kind.rows = {{"Dial 1", 7, 0, 1, "dial.bmp", 0}, {"Dial 2", 7, 0, 2, "dial.bmp", 0}};
    // Tests both directions, limits included: a dial resting at 40 has moved at 50 and above or at
    // 30 and below.
    kind.moved = [](const InputEvent& event, float rest) {
        return event.value - rest >= 10.0f || rest - event.value >= 10.0f;
    };
    // Makes keyOf() keep the event's control, which is where this kind carries the detent.
    kind.learnsControl = true;
    kind.rowFor = [](int32_t id, int32_t channel,
                     uint16_t control) -> std::optional<ControllerRow> {
        // Only channels from 100 up are buttons, shown with 100 taken off. A lower channel without
        // a fixed row gets none, as the test below checks with channel 5.
        if (channel < 100)
            return std::nullopt;
        // The row repeats the id, channel and control it was asked for, so that its own key equals
        // the requested one.
        return ControllerRow{"Dial box " + std::to_string(id) + ", Button " +
                                 std::to_string(channel - 100) + ", detent " +
                                 std::to_string(control),
                             7,
                             id,
                             channel,
                             "",
                             0,
                             control};
    };
    // The first function turns a link's control into the attribute's text. The second reads it
    // back into the link and returns null on success or the reason for refusing the text.
    kind.linkAttributes = {
        {"detent",
         [](const StoredControl& link) {
             return link.control == 0 ? std::string() : std::to_string(link.control);
         },
         [](std::string_view text, StoredControl& link) -> const char* {
             unsigned detent = 0;
             const char* last = text.data() + text.size();
             const auto [end, error] = std::from_chars(text.data(), last, detent);
             // from_chars() stops at the first character that is no digit, so "3x" is caught by
             // comparing end with last. Empty text and a minus sign give an error, and 65536 fails
             // the range test because the control has 16 bits. The link is left unchanged in all
             // these cases.
             if (error != std::errc{} || end != last || detent > 0xffff)
                 return "is not a detent";
             link.control = static_cast<uint16_t>(detent);
             return nullptr;
         }}};
    return kind;
}

TEST_F(ControllerKindsTest, AKindNeverHeardOfIsListedLearnedNamedAndStored) {
    std::vector<ControllerKind> kinds = defaultControllerKinds();
    kinds.push_back(dialBoxKind());

    ControllerList list;
    list.build(kinds);
    // The kind was appended last, so its fixed rows take the indexes kRows and kRows + 1, and the
    // first row added on demand gets kRows + 2.
    ASSERT_EQ(list.rowCount(), ControllerList::kRows + 2) << "its rows follow the others";
    EXPECT_EQ(list.rowText(ControllerList::kRows), "Dial 1");
    EXPECT_EQ(list.find(ControllerList::kRows + 1)->inputKey(), InputKey(7, 0, 2));

    ControlLearner learner(kinds);
    // Only dial 2 has a resting value; everything else on the box is measured from 0.
    learner.resting({reading(7, 0, 2, 40.0f)});
    // Dial 2 is 5 away from 40 and dial 1 is 9 away from 0, both short of 10.
    learner.offer({reading(7, 0, 2, 45.0f), reading(7, 0, 1, 9.0f)});
    EXPECT_FALSE(learner.learned()) << "turned less than its rule asks";
    // The button comes first but its value 0 equals its assumed rest, so it is passed over. Dial 2
    // is then exactly 10 from its rest, which is enough.
    learner.offer({reading(7, 0, 104, 0.0f, 3), reading(7, 0, 2, 30.0f)});
    ASSERT_TRUE(learner.learned());
    EXPECT_EQ(*learner.learned(), InputKey(7, 0, 2)) << "the first control that moved";
    learner.forget();
    // Replaces the old baseline with an empty one, so the button below is measured from 0 and its
    // 12 counts as moved.
    learner.resting({});
    learner.offer({reading(7, 1, 104, 12.0f, 3)});
    ASSERT_TRUE(learner.learned());
    const InputKey button = *learner.learned();
    EXPECT_EQ(button, InputKey(7, 1, 104, 3)) << "the kind keeps the event's control";

    // No row has this key yet, so asking for it adds one: channel 104 becomes button 4, and the
    // control 3 becomes the detent.
    const int row = list.rowFor(button);
    EXPECT_EQ(row, ControllerList::kRows + 2);
    EXPECT_EQ(list.rowText(row), "Dial box 1, Button 4, detent 3");
    EXPECT_EQ(list.rowFor(InputKey(7, 1, 5)), -1) << "the kind offers no row for it";

    test_services::TempFolder folder{"controller-kinds-file"};
    MappingTable table;
    table.insert(button, TargetKey(1, 2, 3));
    // A link of another kind, saved along with the button's to show that the detent attribute
    // stays with the kind that declares it.
    table.insert(InputKey(kJoystickDevice, 0, 0), TargetKey(1, 2, 4));
    SettingsInfo saved(folder.path() + "/dials.gxs", kinds);
    ASSERT_TRUE(saved.StartEmpty());
    ASSERT_TRUE(saved.AddLinks(table));
    const std::string text = *saved.documentText();
    // The whole element is searched for, so the order counts too: the kind's own attribute follows
    // the common ones.
    EXPECT_NE(text.find("<map type=\"7\" num=\"1\" channel=\"104\" action=\"1\" object=\"2\" "
                        "joint=\"3\" detent=\"3\"/>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<map type=\"1\" num=\"0\" channel=\"0\" action=\"1\" object=\"2\" "
                        "joint=\"4\"/>"),
              std::string::npos)
        << "other kinds' maps as always: " << text;
    ASSERT_TRUE(saved.save(saved.path()));

    // A second object reads the file back with the same kinds, so what it restores can come only
    // from the saved text.
    SettingsInfo read(saved.path(), kinds);
    ASSERT_TRUE(read.Read());
    MappingTable restored;
    read.RestoreLinks(restored);
    EXPECT_EQ(restored.size(), 2u);
    // The key includes control 3, so a link that had lost its detent on the way would not be
    // found.
    EXPECT_TRUE(restored.find(button) != restored.end());

    SettingsInfo unaware(saved.path(), defaultControllerKinds());
    ASSERT_TRUE(unaware.Read());
    MappingTable without;
    unaware.RestoreLinks(without);
    // The key searched for has no control: without the kind nothing reads the detent, and the link
    // comes back with control 0.
    EXPECT_TRUE(without.find(InputKey(7, 1, 104)) != without.end())
        << "a reader without the kind keeps the link and skips what it does not know";
}

}  // namespace
}  // namespace gantrix
