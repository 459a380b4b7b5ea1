/*
 * Carries out link commands on three records held by reference: the key-to-target table, the
 * controller rows and the parts. apply() hands a command to a private step, which writes the
 * records and fills in a LinkChange; tell() then passes that change to the observers. A part
 * points to its row by number and a row to its table entry by InputKey, so a step that moves a
 * link must update all three. Entries are changed by editing a copy and handing it to replace().
 */
#include "controller/session/links.h"

#include <algorithm>

#include "controller/diag/trace.h"
#include "controller/input/input_event.h"

namespace gantrix {

namespace {
// Must match the text of row 0, because partText() recognises a released part by comparing texts.
constexpr const char* kNothingText = "Nothing";
}

LinkCommand LinkCommand::restore(const MappingTable& stored) {
    LinkCommand command;
    command.kind = Kind::restore;
    for (const auto& [key, target] : stored) {
        command.stored.emplace_back(key, target);
        // Identity shapings are left out, so a key missing from the shapings means an unshaped
        // link.
        if (const Shaping shaping = stored.shaping(key); !shaping.isIdentity())
            command.shapings.emplace_back(key, shaping);
    }
    return command;
}

Links::Links(MappingTable& table, ControllerList& controllers, PartTable& parts)
    : table_(table), controllers_(controllers), parts_(parts) {}

// Keeps a plain pointer: the observer must be removed before it is destroyed, and one added twice
// is told twice.
void Links::addObserver(LinksObserver& observer) {
    observers_.push_back(&observer);
}

void Links::removeObserver(LinksObserver& observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), &observer),
                     observers_.end());
}

void Links::tell(const LinkChange& change) {
    // A copy: an observer may remove itself while being told.
    const std::vector<LinksObserver*> observers = observers_;
    // An observer removed by another during this round is still called, so it must live until the
    // round ends. One added meanwhile first hears of the next change.
    for (LinksObserver* observer : observers) observer->linksChanged(change);
}

LinkOutcome Links::apply(const LinkCommand& command) {
    LinkChange change;
    switch (command.kind) {
        case LinkCommand::Kind::link:
            change.outcome = link(command.part, command.row, change);
            break;
        case LinkCommand::Kind::restore:
            restore(command, change);
            change.outcome = LinkOutcome::restored;
            break;
        case LinkCommand::Kind::shape:
            change.outcome = shape(command.part, command.shaping, change);
            break;
        case LinkCommand::Kind::clear:
            clear();
            change.outcome = LinkOutcome::cleared;
            break;
    }
    // These three outcomes are returned before a step writes anything, so there is no change to
    // tell.
    if (change.outcome != LinkOutcome::refused && change.outcome != LinkOutcome::noPart &&
        change.outcome != LinkOutcome::unlinked)
        tell(change);
    return change.outcome;
}

// Does not ask which part holds the row, so the holder itself is refused too. Row 0 is never
// taken, whatever its count.
bool Links::taken(int row) const {
    const ControllerEntry* entry = controllers_.find(row);
    return entry != nullptr && entry->links > 0 && entry->type != kNoController;
}

LinkOutcome Links::link(TreeItem item, int row, LinkChange& change) {
    const ControllablePart* found = parts_.find(item);
    if (found == nullptr)
        return LinkOutcome::noPart;
    ControllablePart part = *found;
    // Read again after the release below has called replace(), which must therefore leave pointers
    // into the list valid.
    const ControllerEntry* chosen = controllers_.find(row);

    if (const ControllerEntry* current = controllers_.find(part.controller)) {
        // Tested before the first write, so a refusal leaves the part on its former controller.
        if (taken(row))
            return LinkOutcome::refused;
        // Release the part's former controller: one link fewer, its mark gone with the last.
        ControllerEntry released = *current;
        if (released.links > 1) {
            --released.links;
        } else if (released.links == 1 && released.type != kNoController) {
            const std::string marked = controllers_.rowText(part.controller);
            // A count of 1 implies a leading "*", so one character is cut: "*Joystick 0, X Axis"
            // becomes "Joystick 0, X Axis". The empty case is kept apart because substr(1) throws
            // on an empty string.
            controllers_.setRowText(part.controller, marked.empty() ? marked : marked.substr(1));
            released.links = 0;
        } else {
            // Reached with a count of 0, which must not fall to -1, or by row 0 with its last
            // part, which has no mark to remove.
            released.links = 0;
        }
        controllers_.replace(part.controller, released);
        table_.erase(released.inputKey());
    }

    change.part = item;
    // Taken before the assignment below overwrites it: moving from row 9 to row 10 reports
    // formerRow 9 and row 10.
    change.formerRow = part.controller;
    change.row = row;
    part.controller = row;
    parts_.replace(part);
    if (chosen == nullptr)
        return LinkOutcome::linked;

    ControllerEntry linked = *chosen;
    ++linked.links;
    // Marks on the step from 0 to 1, so a second "*" is never put in front. Row 0 is counted but
    // stays unmarked.
    if (linked.links == 1 && linked.type != kNoController)
        controllers_.setRowText(row, "*" + controllers_.rowText(row));
    controllers_.replace(row, linked);

    const InputKey key = linked.inputKey();
    const TargetKey target(static_cast<int16_t>(part.action), static_cast<int16_t>(part.object),
                           static_cast<int16_t>(part.joint));
    // Erased first so that an entry already under this key cannot keep its old target or shaping.
    table_.erase(key);
    table_.insert(key, target);
    traceToWindow("Hash insertion: [in] (%d,%d,%d) => [rgf] (%d,%d,%d)\n", linked.type, linked.id,
                  linked.channel, part.action, part.object, part.joint);
    return LinkOutcome::linked;
}

// Takes the setting's links into the table (a named MIDI control gets its row at the end of the
// list), then walks the rows in list order: a row whose controller is linked counts one link and
// gets its mark, and the first part in display order with the link's target numbers is shown
// linked to it.
void Links::restore(const LinkCommand& command, LinkChange& change) {
    for (const auto& [key, target] : command.stored) {
        // A key already in the table is not inserted again and asks for no row. A key that no row
        // can offer still stays in the table.
        if (table_.insert(key, target).second)
            controllers_.rowFor(key);
    }
    for (const auto& [key, shaping] : command.shapings) table_.setShaping(key, shaping);
    for (int row = 0; row < controllers_.rowCount(); ++row) {
        const ControllerEntry* entry = controllers_.find(row);
        if (entry == nullptr)
            continue;
        const auto found = table_.find(entry->inputKey());
        if (found == table_.end())
            continue;
        ControllerEntry linked = *entry;
        // Adds to the present count, and a mark is added below, so the rows are expected to hold
        // no links beforehand.
        ++linked.links;
        controllers_.replace(row, linked);
        const TargetKey target = found->second;
        for (TreeItem item : parts_.displayOrder()) {
            const ControllablePart* part = parts_.find(item);
            if (part == nullptr || part->action != target.a || part->object != target.b ||
                part->joint != target.c) {
                continue;
            }
            ControllablePart changed = *part;
            changed.controller = row;
            parts_.replace(changed);
            // Collected in row order, not display order: a part on row 9 comes before one on row
            // 59.
            change.parts.push_back(item);
            // Stops at the first match: if Tail and Nod share target (1,0,0) and Tail is shown
            // first, Tail gets the row and Nod stays on row 0.
            break;
        }
        // Done even when no part matched, since the table entry exists and taken() must agree with
        // what the row shows.
        controllers_.setRowText(row, "*" + controllers_.rowText(row));
    }
}

LinkOutcome Links::shape(TreeItem item, const Shaping& shaping, LinkChange& change) {
    const ControllablePart* part = parts_.find(item);
    if (part == nullptr)
        return LinkOutcome::noPart;
    const ControllerEntry* entry = controllers_.find(part->controller);
    if (entry == nullptr || entry->type == kNoController)
        return LinkOutcome::unlinked;
    // Read before setShaping() overwrites it, so that observers get both the old and the new
    // shaping.
    const Shaping former = table_.shaping(entry->inputKey());
    if (!table_.setShaping(entry->inputKey(), shaping))
        return LinkOutcome::unlinked;
    change.formerShaping = former;
    change.shaping = shaping;
    change.part = item;
    change.row = part->controller;
    change.formerRow = part->controller;
    return LinkOutcome::shaped;
}

Shaping Links::shapingOf(TreeItem item) const {
    const ControllablePart* part = parts_.find(item);
    return part == nullptr ? Shaping{} : shapingOfRow(part->controller);
}

Shaping Links::shapingOfRow(int row) const {
    const ControllerEntry* entry = controllers_.find(row);
    return entry == nullptr || entry->type == kNoController ? Shaping{}
                                                            : table_.shaping(entry->inputKey());
}

void Links::clear() {
    table_.clear();
    // replace() is called while parts_ is being walked, so it must not invalidate the iteration.
    for (const auto& [item, part] : parts_) {
        if (part.controller == 0)
            continue;
        ControllablePart released = part;
        released.controller = 0;
        parts_.replace(released);
    }
    // Goes by the counts rather than the parts, which also frees rows whose restored link matched
    // no part. Rows added for MIDI controls stay in the list.
    for (int row = 0; row < controllers_.rowCount(); ++row) {
        const ControllerEntry* entry = controllers_.find(row);
        if (entry == nullptr || entry->links == 0)
            continue;
        ControllerEntry released = *entry;
        if (released.type != kNoController) {
            const std::string marked = controllers_.rowText(row);
            if (!marked.empty() && marked[0] == '*')
                controllers_.setRowText(row, marked.substr(1));
        }
        released.links = 0;
        controllers_.replace(row, released);
    }
}

int Links::rowOf(TreeItem item) const {
    const ControllablePart* part = parts_.find(item);
    return part == nullptr ? -1 : part->controller;
}

TreeItem Links::partOf(int row) const {
    if (row <= 0)
        return nullptr;
    for (TreeItem item : parts_.displayOrder()) {
        const ControllablePart* part = parts_.find(item);
        if (part != nullptr && part->controller == row)
            return item;
    }
    // Falls back to parts that are linked but absent from the display order.
    for (const auto& [item, part] : parts_) {
        if (part.controller == row)
            return item;
    }
    return nullptr;
}

std::string Links::controllerText(int row) const {
    std::string text = controllers_.rowText(row);
    const ControllerEntry* entry = controllers_.find(row);
    // Strips the mark only from a counted row, so an unlinked row whose own text starts with "*"
    // keeps it.
    if (entry != nullptr && entry->links > 0 && !text.empty() && text[0] == '*')
        text.erase(0, 1);
    return text;
}

std::string Links::partText(TreeItem item) const {
    const ControllablePart* part = parts_.find(item);
    if (part == nullptr)
        return {};
    const std::string rowText = controllerText(part->controller);
    // A part on row 9 reads "Nod - Joystick 0, X Axis"; on row 0, or on a row without text, just
    // "Nod".
    if (rowText == kNothingText || rowText.empty())
        return part->label;
    return part->label + " - " + rowText;
}

}  // namespace gantrix
