#include "controller/session/link_history.h"

namespace gantrix {

namespace {

// The field a shaping change is named after; "Link Shaping" when it changed several at once.
std::string shapingField(const Shaping& a, const Shaping& b) {
    const std::pair<bool, const char*> fields[] = {{a.invert != b.invert, "Invert"},
                                                   {a.deadzone != b.deadzone, "Dead zone"},
                                                   {a.min != b.min, "Min"},
                                                   {a.max != b.max, "Max"},
                                                   {a.curve != b.curve, "Curve"}};
    const char* changed = nullptr;
    for (const auto& [differs, name] : fields) {
        if (!differs)
            continue;
        if (changed != nullptr)
            return "Link Shaping";
        changed = name;
    }
    return changed != nullptr ? changed : "Link Shaping";
}

// The links that drive something: "Nothing" keeps an entry for the last part released to it,
// which moves no part, so a release taken back by undo counts as no change.
std::map<InputKey, std::pair<TargetKey, Shaping>> drivingLinks(const Links& links) {
    std::map<InputKey, std::pair<TargetKey, Shaping>> entries;
    for (const auto& [key, target] : links.table())
        entries.emplace(key, std::make_pair(target, links.table().shaping(key)));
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
    if (change.outcome == LinkOutcome::shaped) {
        if (change.shaping == change.formerShaping || replaying_ != Replaying::none)
            return;
        undo_.push_back(
            {true, change.part, change.row, change.row, change.formerShaping, change.shaping});
        redo_.clear();
        return;
    }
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
    undo_.push_back({false, change.part, change.formerRow, change.row, {}, {}});
    redo_.clear();
}

bool LinkHistory::replay(std::vector<Step>& from, Replaying direction) {
    if (from.empty())
        return false;
    const Step step = from.back();
    from.pop_back();
    replaying_ = direction;
    const bool back = direction == Replaying::undo;
    const LinkOutcome outcome =
        step.shape ? links_.apply(LinkCommand::shape(step.part,
                                                     back ? step.shapingBefore : step.shapingAfter))
                   : links_.apply(LinkCommand::link(step.part, back ? step.before : step.after));
    replaying_ = Replaying::none;
    if (outcome != (step.shape ? LinkOutcome::shaped : LinkOutcome::linked)) {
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

std::string LinkHistory::stepText(const Step& step) const {
    if (!step.shape)
        return "Link";
    const ControllablePart* part = links_.parts().find(step.part);
    return shapingField(step.shapingBefore, step.shapingAfter) + " of " +
           (part != nullptr ? part->label : std::string("a link"));
}

std::string LinkHistory::undoText() const {
    return undo_.empty() ? std::string() : stepText(undo_.back());
}

std::string LinkHistory::redoText() const {
    return redo_.empty() ? std::string() : stepText(redo_.back());
}

void LinkHistory::markSaved() {
    saved_ = drivingLinks(links_);
}

bool LinkHistory::isModified() const {
    return drivingLinks(links_) != saved_;
}

}  // namespace gantrix
