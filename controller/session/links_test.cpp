// The links without any window: linking, the one-part-per-controller refusal, release through
// "Nothing", the marks and counts of the rows, links restored from a setting, and the observers.
#include "controller/session/links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller/input/input_event.h"
#include "controller/input/midi_control.h"
#include "controller/kinds/default_kinds.h"

namespace gantrix {
namespace {

constexpr int kJoystick0X = 9;   // "Joystick 0, X Axis": key (1, 0, 0)
constexpr int kJoystick0Y = 10;  // "Joystick 0, Y Axis": key (1, 0, 1)
constexpr int kSpace = 59;       // "Key - Space": key (2, 0, 57)

class RecordingObserver : public LinksObserver {
public:
    void linksChanged(const LinkChange& change) override { changes.push_back(change); }
    std::vector<LinkChange> changes;
};

class LinksTest : public ::testing::Test {
protected:
    void SetUp() override {
        controllers.build({nothingKind(), joystickKind(), midiKind(), keyboardKind()});
        // Display order differs from the order of the handles: Tail is shown before Nod.
        addPart(nod, "Nod", 1, 0, 0);
        addPart(turn, "Turn", 1, 0, 1);
        addPart(tail, "Tail", 1, 0, 0);  // the same target numbers as Nod
        parts.setDisplayOrder({&tail, &nod, &turn});
        links.addObserver(observer);
    }
    void addPart(const int& item, const std::string& label, int action, int object, int joint) {
        ControllablePart part;
        part.action = action;
        part.object = object;
        part.joint = joint;
        part.label = label;
        part.item = &item;
        parts.insert(part);
    }
    int linksOf(int row) const { return controllers.find(row)->links; }

    int nod = 0, turn = 0, tail = 0;  // stand-ins for tree entries: only their addresses count
    MappingTable table;
    ControllerList controllers;
    PartTable parts;
    Links links{table, controllers, parts};
    RecordingObserver observer;
};

TEST_F(LinksTest, LinkingMarksTheRowCountsItAndFillsTheTable) {
    EXPECT_EQ(links.apply(LinkCommand::link(&nod, kJoystick0X)), LinkOutcome::linked);

    EXPECT_EQ(controllers.rowText(kJoystick0X), "*Joystick 0, X Axis");
    EXPECT_EQ(linksOf(kJoystick0X), 1);
    EXPECT_EQ(links.rowOf(&nod), kJoystick0X);
    EXPECT_EQ(links.partOf(kJoystick0X), &nod);
    EXPECT_TRUE(links.taken(kJoystick0X));
    EXPECT_EQ(links.partText(&nod), "Nod - Joystick 0, X Axis");
    ASSERT_EQ(table.lookup(InputKey(kJoystickDevice, 0, 0)), TargetKey(1, 0, 0));

    ASSERT_EQ(observer.changes.size(), 1u);
    EXPECT_EQ(observer.changes[0].outcome, LinkOutcome::linked);
    EXPECT_EQ(observer.changes[0].part, &nod);
    EXPECT_EQ(observer.changes[0].row, kJoystick0X);
    EXPECT_EQ(observer.changes[0].formerRow, 0);
}

TEST_F(LinksTest, ASecondPartIsRefusedAControllerInUseAndNothingChanges) {
    links.apply(LinkCommand::link(&nod, kJoystick0X));
    const MappingTable::Entries before(table.begin(), table.end());

    EXPECT_EQ(links.apply(LinkCommand::link(&turn, kJoystick0X)), LinkOutcome::refused);
    // The part that holds the controller cannot take it "again" either: the rule asks for a
    // release first, as it always has.
    EXPECT_EQ(links.apply(LinkCommand::link(&nod, kJoystick0X)), LinkOutcome::refused);

    EXPECT_EQ(links.rowOf(&turn), 0);
    EXPECT_EQ(links.rowOf(&nod), kJoystick0X);
    EXPECT_EQ(linksOf(kJoystick0X), 1);
    EXPECT_EQ(MappingTable::Entries(table.begin(), table.end()), before);
    EXPECT_EQ(observer.changes.size(), 1u);  // refusals change nothing and tell nobody
}

TEST_F(LinksTest, RelinkingAndReleasingFreeTheFormerController) {
    links.apply(LinkCommand::link(&nod, kJoystick0X));
    links.apply(LinkCommand::link(&nod, kJoystick0Y));
    EXPECT_EQ(controllers.rowText(kJoystick0X), "Joystick 0, X Axis");
    EXPECT_EQ(linksOf(kJoystick0X), 0);
    EXPECT_FALSE(table.lookup(InputKey(kJoystickDevice, 0, 0)).has_value());
    EXPECT_EQ(controllers.rowText(kJoystick0Y), "*Joystick 0, Y Axis");
    EXPECT_EQ(observer.changes.back().formerRow, kJoystick0X);

    EXPECT_EQ(links.apply(LinkCommand::release(&nod)), LinkOutcome::linked);
    EXPECT_EQ(controllers.rowText(kJoystick0Y), "Joystick 0, Y Axis");
    EXPECT_EQ(linksOf(kJoystick0Y), 0);
    EXPECT_FALSE(table.lookup(InputKey(kJoystickDevice, 0, 1)).has_value());
    EXPECT_EQ(links.rowOf(&nod), 0);
    EXPECT_EQ(links.partText(&nod), "Nod");
    EXPECT_EQ(links.partOf(kJoystick0Y), nullptr);
    EXPECT_EQ(observer.changes.size(), 3u);

    // The freed controller is open to another part.
    EXPECT_EQ(links.apply(LinkCommand::link(&turn, kJoystick0Y)), LinkOutcome::linked);
}

TEST_F(LinksTest, NothingIsNeverMarkedAndTakesAnyNumberOfParts) {
    EXPECT_EQ(links.apply(LinkCommand::release(&nod)), LinkOutcome::linked);
    EXPECT_EQ(links.apply(LinkCommand::release(&turn)), LinkOutcome::linked);
    EXPECT_EQ(links.apply(LinkCommand::release(&tail)), LinkOutcome::linked);
    EXPECT_EQ(controllers.rowText(0), "Nothing");
    EXPECT_FALSE(links.taken(0));
    EXPECT_EQ(links.partOf(0), nullptr);
    EXPECT_EQ(links.partText(&turn), "Turn");
}

TEST_F(LinksTest, ACommandWithoutAPartChangesNothing) {
    int stranger = 0;
    EXPECT_EQ(links.apply(LinkCommand::link(nullptr, kJoystick0X)), LinkOutcome::noPart);
    EXPECT_EQ(links.apply(LinkCommand::link(&stranger, kJoystick0X)), LinkOutcome::noPart);
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(linksOf(kJoystick0X), 0);
    EXPECT_TRUE(observer.changes.empty());
    EXPECT_EQ(links.rowOf(&stranger), -1);
}

// A setting's links: every stored link reaches the table (also one no row offers), each linked
// row is counted and marked, and the first part shown with the link's target gets the row.
TEST_F(LinksTest, LinksRestoredFromASettingReachTheFirstPartShown) {
    MappingTable stored;
    stored.insert(InputKey(kJoystickDevice, 0, 0), TargetKey(1, 0, 0));   // Nod and Tail
    stored.insert(InputKey(kKeyboardDevice, 0, 57), TargetKey(1, 0, 1));  // Turn
    stored.insert(InputKey(9, 9, 9), TargetKey(4, 4, 4));                 // no row, no part

    EXPECT_EQ(links.apply(LinkCommand::restore(stored)), LinkOutcome::restored);

    EXPECT_EQ(table.size(), 3u);
    EXPECT_EQ(table.lookup(InputKey(9, 9, 9)), TargetKey(4, 4, 4));
    EXPECT_EQ(links.rowOf(&tail), kJoystick0X);  // shown first
    EXPECT_EQ(links.rowOf(&nod), 0);
    EXPECT_EQ(links.rowOf(&turn), kSpace);
    EXPECT_EQ(controllers.rowText(kJoystick0X), "*Joystick 0, X Axis");
    EXPECT_EQ(controllers.rowText(kSpace), "*Key - Space");
    EXPECT_EQ(linksOf(kJoystick0X), 1);
    EXPECT_EQ(linksOf(kSpace), 1);
    EXPECT_EQ(links.partText(&tail), "Tail - Joystick 0, X Axis");

    ASSERT_EQ(observer.changes.size(), 1u);  // one change for the whole setting
    EXPECT_EQ(observer.changes[0].parts, (std::vector<TreeItem>{&tail, &turn}));

    // A restored link is a link like any other: the rule holds and a relink frees the row.
    EXPECT_EQ(links.apply(LinkCommand::link(&nod, kSpace)), LinkOutcome::refused);
    links.apply(LinkCommand::link(&tail, kJoystick0Y));
    EXPECT_EQ(controllers.rowText(kJoystick0X), "Joystick 0, X Axis");
    EXPECT_FALSE(table.lookup(InputKey(kJoystickDevice, 0, 0)).has_value());
}

// A stored link to one MIDI control gets a row of its own after the fixed rows, marked and shown
// on its part, with its shaping; a row for the same control is never added twice.
TEST_F(LinksTest, RestoredMidiControlsGetRowsOfTheirOwnWithTheirShaping) {
    const uint16_t cc21 = MidiControl{MidiControl::Kind::cc, 21}.code();
    const InputKey fader(kMidiDevice, 0, 1, cc21);
    MappingTable stored;
    stored.insert(fader, TargetKey(1, 0, 1));                        // Turn
    stored.insert(InputKey(kMidiDevice, 0, 1), TargetKey(1, 0, 0));  // Tail: the whole channel
    Shaping shaping;
    shaping.invert = true;
    stored.setShaping(fader, shaping);

    links.apply(LinkCommand::restore(stored));
    ASSERT_EQ(controllers.rowCount(), ControllerList::kRows + 1);
    const int row = ControllerList::kRows;
    EXPECT_EQ(controllers.rowText(row), "*MIDI 0, Channel 1, CC 21");
    EXPECT_EQ(links.rowOf(&turn), row);
    EXPECT_EQ(links.partText(&turn), "Turn - MIDI 0, Channel 1, CC 21");
    EXPECT_EQ(controllers.rowText(links.rowOf(&tail)), "*MIDI 0, Channel 1");
    EXPECT_EQ(links.shapingOf(&turn), shaping);
    EXPECT_EQ(table.lookupLink(fader)->shaping, shaping);
    EXPECT_EQ(controllers.rowFor(fader), row);
    EXPECT_EQ(controllers.rowCount(), ControllerList::kRows + 1);
    EXPECT_EQ(controllers.rowFor(InputKey(kJoystickDevice, 0, 124)), -1)
        << "no row is made up for a channel no joystick control has";
}

// Shaping goes through the links like every change: told to the observers, kept with the link,
// gone with it; a part without a controller has nothing to shape.
TEST_F(LinksTest, ShapingBelongsToTheLinkOfThePart) {
    Shaping shaping;
    shaping.deadzone = 0.1f;
    EXPECT_EQ(links.apply(LinkCommand::shape(&nod, shaping)), LinkOutcome::unlinked);
    EXPECT_EQ(links.apply(LinkCommand::shape(nullptr, shaping)), LinkOutcome::noPart);
    EXPECT_TRUE(observer.changes.empty());

    links.apply(LinkCommand::link(&nod, kJoystick0X));
    EXPECT_EQ(links.apply(LinkCommand::shape(&nod, shaping)), LinkOutcome::shaped);
    ASSERT_EQ(observer.changes.size(), 2u);
    EXPECT_EQ(observer.changes[1].outcome, LinkOutcome::shaped);
    EXPECT_EQ(observer.changes[1].part, &nod);
    EXPECT_EQ(table.lookupLink(InputKey(kJoystickDevice, 0, 0))->shaping, shaping);
    EXPECT_EQ(links.shapingOf(&nod), shaping);
    EXPECT_EQ(links.shapingOfRow(kJoystick0X), shaping);
    EXPECT_TRUE(links.shapingOfRow(kJoystick0Y).isIdentity());

    // A setting saved now keeps the shaping; relinking starts the new controller unshaped.
    EXPECT_EQ(LinkCommand::restore(table).shapings.size(), 1u);
    links.apply(LinkCommand::link(&nod, kJoystick0Y));
    EXPECT_TRUE(links.shapingOf(&nod).isIdentity());
    EXPECT_TRUE(table.shaping(InputKey(kJoystickDevice, 0, 0)).isIdentity());
}

TEST_F(LinksTest, ClearForgetsEveryLinkAndTellsOnce) {
    links.apply(LinkCommand::link(&nod, kJoystick0X));
    links.apply(LinkCommand::link(&turn, kSpace));
    observer.changes.clear();

    EXPECT_EQ(links.apply(LinkCommand::clear()), LinkOutcome::cleared);
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(links.rowOf(&nod), 0);
    EXPECT_EQ(links.rowOf(&turn), 0);
    EXPECT_EQ(controllers.rowText(kJoystick0X), "Joystick 0, X Axis");
    EXPECT_EQ(controllers.rowText(kSpace), "Key - Space");
    EXPECT_EQ(linksOf(kSpace), 0);
    ASSERT_EQ(observer.changes.size(), 1u);
    EXPECT_EQ(observer.changes[0].outcome, LinkOutcome::cleared);
}

// Observers hear of each change once, each of them, and no more after they leave.
TEST_F(LinksTest, EveryObserverIsToldOncePerChangeUntilItLeaves) {
    RecordingObserver second;
    links.addObserver(second);
    links.apply(LinkCommand::link(&nod, kJoystick0X));
    links.removeObserver(observer);
    links.apply(LinkCommand::link(&turn, kJoystick0Y));
    EXPECT_EQ(observer.changes.size(), 1u);
    EXPECT_EQ(second.changes.size(), 2u);
}

}  // namespace
}  // namespace gantrix
