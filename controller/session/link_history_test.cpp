// Undo and redo of link changes over real links, and the saved mark.
#include "controller/session/link_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller/kinds/default_kinds.h"

namespace gantrix {
namespace {

// The tests change links through Links::apply, the history records each change as an observer of
// those links, and the resulting rows, texts and modified flag are then checked. These rows belong
// to the list SetUp builds, so another set or order of kinds there can shift them; row 0 is
// "Nothing".
constexpr int kJoystick0X = 9;
constexpr int kJoystick0Y = 10;
constexpr int kSpace = 59;

class LinkHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        controllers.build({nothingKind(), joystickKind(), midiKind(), keyboardKind()});
        addPart(nod, "Nod", 1, 0, 0);
        addPart(turn, "Turn", 1, 0, 1);
        parts.setDisplayOrder({&nod, &turn});
        // Marks the empty table as saved, so isModified() starts out false and a test that takes
        // back all its links must end there again.
        history.markSaved();
    }
    // The part is identified by the address of `item`, not its value (both are 0), so pass a
    // fixture member; a temporary would leave a dangling pointer.
    void addPart(const int& item, const std::string& label, int action, int object, int joint) {
        ControllablePart part;
        part.action = action;
        part.object = object;
        part.joint = joint;
        part.label = label;
        part.item = &item;
        parts.insert(part);
    }
    // The rows of Nod and Turn, and the rows marked linked.
    std::vector<int> state() const {
        // The find() results are dereferenced unchecked, so both rows must exist in the built
        // list.
        return {links.rowOf(&nod), links.rowOf(&turn), controllers.find(kJoystick0X)->links,
                controllers.find(kSpace)->links};
    }

    int nod = 0, turn = 0;
    MappingTable table;
    ControllerList controllers;
    PartTable parts;
    Links links{table, controllers, parts};
    // Declared after `links` because it registers there as an observer when built and unregisters
    // when destroyed; members are destroyed in reverse order, so the links outlive it.
    LinkHistory history{links};
};

TEST_F(LinkHistoryTest, UndoAndRedoWalkBackAndForthThroughLinksMovesAndReleases) {
    links.apply(LinkCommand::link(&nod, kJoystick0X));   // link
    links.apply(LinkCommand::link(&nod, kSpace));        // move
    links.apply(LinkCommand::link(&turn, kJoystick0X));  // the freed row, for another part
    links.apply(LinkCommand::release(&nod));             // "Nothing"
    // Entry n is the state after the first n commands: Nod's row, Turn's row, then the link counts
    // of the joystick and space rows. Undo number 4 thus starts from entry 4 and leads to entry 3,
    // where Nod is back on row 59.
    const std::vector<std::vector<int>> states = {{0, 0, 0, 0},
                                                  {kJoystick0X, 0, 1, 0},
                                                  {kSpace, 0, 0, 1},
                                                  {kSpace, kJoystick0X, 1, 1},
                                                  {0, kJoystick0X, 1, 0}};
    for (int step = 4; step > 0; --step) {
        EXPECT_EQ(state(), states[step]) << "before undo " << step;
        ASSERT_TRUE(history.undo());
    }
    EXPECT_EQ(state(), states[0]);
    // Undoing the first link puts Nod on "Nothing", which may keep an entry for it in the table;
    // the comparison leaves that entry out, so this equals the saved empty state.
    EXPECT_FALSE(history.isModified());
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.undo());
    for (int step = 1; step <= 4; ++step) {
        ASSERT_TRUE(history.redo());
        EXPECT_EQ(state(), states[step]) << "after redo " << step;
    }
    EXPECT_FALSE(history.canRedo());
}

TEST_F(LinkHistoryTest, ANewChangeAfterUndoDropsWhatCouldBeRedoneAndRefusalsAreNotRecorded) {
    links.apply(LinkCommand::link(&nod, kJoystick0X));
    // A refusal must not reach the history: linksChanged() clears both stacks for an outcome other
    // than linked or shaped, and the undo below would then fail.
    EXPECT_EQ(links.apply(LinkCommand::link(&turn, kJoystick0X)), LinkOutcome::refused);
    links.apply(LinkCommand::link(&nod, kJoystick0X));  // chosen again: no change
    ASSERT_TRUE(history.undo());
    // One undo empties the stack, which shows that choosing the same row again added no second
    // step.
    EXPECT_FALSE(history.canUndo());
    links.apply(LinkCommand::link(&turn, kJoystick0Y));
    EXPECT_FALSE(history.canRedo());
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(links.rowOf(&turn), 0);
    EXPECT_EQ(links.rowOf(&nod), 0);
}

TEST_F(LinkHistoryTest, RestoreAndClearStartANewHistory) {
    for (const LinkCommand& command :
         {LinkCommand::clear(), LinkCommand::restore(MappingTable{})}) {
        // Each round leaves both stacks filled before the command: Nod's link to the space row
        // stays undoable and Turn's undone link stays redoable, so both checks below can fail.
        links.apply(LinkCommand::link(&nod, kJoystick0X));
        history.undo();
        links.apply(LinkCommand::link(&nod, kSpace));
        history.undo();
        history.redo();
        links.apply(LinkCommand::link(&turn, kJoystick0X));
        history.undo();
        links.apply(command);
        EXPECT_FALSE(history.canUndo());
        EXPECT_FALSE(history.canRedo());
    }
}

TEST_F(LinkHistoryTest, ModifiedWhileTheLinksDifferFromTheSavedOnes) {
    EXPECT_FALSE(history.isModified());
    links.apply(LinkCommand::link(&nod, kJoystick0X));
    EXPECT_TRUE(history.isModified());
    history.undo();
    EXPECT_FALSE(history.isModified());  // back to what was saved
    history.redo();
    history.markSaved();
    EXPECT_FALSE(history.isModified());
    links.apply(LinkCommand::link(&nod, kSpace));
    EXPECT_TRUE(history.isModified());
    links.apply(LinkCommand::link(&nod, kJoystick0X));  // the saved link again, by hand
    // The link contents are compared, not the number of steps, so this holds although the undo
    // stack has grown since the save.
    EXPECT_FALSE(history.isModified());
}

// A shaping change is one step like a link: it marks the links changed, is named after its field
// and part, and undo and redo put the shaping back without losing the link steps around it.
TEST_F(LinkHistoryTest, ShapingChangesAreStepsNamedAfterTheirFieldAndPart) {
    links.apply(LinkCommand::link(&nod, kJoystick0X));
    history.markSaved();
    Shaping inverted;
    inverted.invert = true;
    // Copied from `inverted` so that going from one to the other changes the curve alone and the
    // step is named "Curve".
    Shaping curved = inverted;
    curved.curve = 2.0f;
    Shaping both;
    both.deadzone = 0.1f;
    both.max = 50.0f;
    links.apply(LinkCommand::shape(&nod, inverted));
    EXPECT_TRUE(history.isModified());
    links.apply(LinkCommand::shape(&nod, curved));
    links.apply(LinkCommand::shape(&nod, curved));  // the same again: no step
    links.apply(LinkCommand::link(&turn, kSpace));
    // From `curved` to `both` the invert, dead zone, max and curve all differ, so the step gets
    // the general name "Link Shaping".
    links.apply(LinkCommand::shape(&nod, both));
    // Newest step first: the text is read before the undo, the shaping and Turn's row after it.
    // The second undo takes back Turn's link and must leave Nod's shaping alone.
    const struct {
        const char* undoText;
        Shaping after;  // Nod's shaping after that undo
        int turnRow;
    } steps[] = {
        {"Link Shaping of Nod", curved, kSpace},
        {"Link", curved, 0},
        {"Curve of Nod", inverted, 0},
        {"Invert of Nod", Shaping{}, 0},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(history.undoText(), step.undoText);
        ASSERT_TRUE(history.undo()) << step.undoText;
        EXPECT_EQ(links.shapingOf(&nod), step.after) << step.undoText;
        EXPECT_EQ(links.rowOf(&turn), step.turnRow) << step.undoText;
    }
    EXPECT_EQ(history.undoText(), "Link");  // Nod's own link, made before the save
    EXPECT_FALSE(history.isModified());
    EXPECT_EQ(history.redoText(), "Invert of Nod");
    ASSERT_TRUE(history.redo());
    EXPECT_EQ(links.shapingOf(&nod), inverted);
    EXPECT_TRUE(history.isModified());
}

}  // namespace
}  // namespace gantrix
