#include "controller/session/link_history.h"

namespace gantrix {

namespace {

// The links that drive something: "Nothing" keeps an entry for the last part released to it,
// which moves no part, so a release taken back by undo counts as no change.
MappingTable::Entries drivingLinks(const Links& links) {
    MappingTable::Entries entries(links.table().begin(), links.table().end());
    const ControllerEntry* nothing = links.controllers().find(0);
    if (nothing != nullptr && nothing->type == kNoController)
        entries.erase(nothing->inputKey());
    return entries;
}

}  // namespace

LinkHistory::LinkHistory(Links& links) : links_(links) {
    links_.addObserver(*this);
}

LinkHistory::~LinkHistory() {
    links_.removeObserver(*this);
}

void LinkHistory::linksChanged(const LinkChange& change) {
    if (change.outcome != LinkOutcome::linked) {
        undo_.clear();
        redo_.clear();
        return;
    }
    if (change.row == change.formerRow)
        return;  // chosen again: nothing to take back
    // A step being undone or redone is moved between the stacks by replay() itself.
    if (replaying_ != Replaying::none)
        return;
    undo_.push_back({change.part, change.formerRow, change.row});
    redo_.clear();
}

bool LinkHistory::replay(std::vector<Step>& from, Replaying direction) {
    if (from.empty())
        return false;
    const Step step = from.back();
    from.pop_back();
    replaying_ = direction;
    const int row = direction == Replaying::undo ? step.before : step.after;
    const LinkOutcome outcome = links_.apply(LinkCommand::link(step.part, row));
    replaying_ = Replaying::none;
    if (outcome != LinkOutcome::linked) {
        // The row was taken meanwhile by a change the history did not see; the step is dropped
        // rather than forcing the link.
        return false;
    }
    (direction == Replaying::undo ? redo_ : undo_).push_back(step);
    return true;
}

bool LinkHistory::undo() {
    return replay(undo_, Replaying::undo);
}

bool LinkHistory::redo() {
    return replay(redo_, Replaying::redo);
}

void LinkHistory::markSaved() {
    saved_ = drivingLinks(links_);
}

bool LinkHistory::isModified() const {
    return drivingLinks(links_) != saved_;
}

}  // namespace gantrix
