/*
 * Picks the first control that moves away from its resting value. resting() stores a baseline for
 * each key and clears the last find; offer() measures readings against that baseline and either
 * sets found_ or lets refine() narrow it; learned() hands the result to the other thread. The lock
 * covers found_ alone.
 */
#include "controller/session/control_learner.h"

namespace gantrix {

ControlLearner::ControlLearner(const std::vector<ControllerKind>& kinds) {
    for (const ControllerKind& kind : kinds) {
        // A kind without a moved function gets no rule, so ruleOf() returns null for its type and
        // moved() is false.
        if (kind.moved)
            rules_.push_back({kind.type, kind.moved, kind.learnsControl, kind.finer});
    }
}

const ControlLearner::Rule* ControlLearner::ruleOf(int32_t type) const {
    for (const Rule& rule : rules_) {
        if (rule.type == type)
            return &rule;
    }
    return nullptr;
}

void ControlLearner::resting(const EventList& values) {
    rest_.clear();
    for (const InputEvent& value : values) rest_[keyOf(value)] = value.value;
    std::lock_guard lock(foundLock_);
    found_.reset();
}

void ControlLearner::offer(const EventList& events) {
    for (const InputEvent& event : events) {
        if (event.controlOnly)
            continue;
        const InputKey key = keyOf(event);
        const auto rest = rest_.find(key);
        if (!moved(event, rest == rest_.end() ? 0.0f : rest->second))
            continue;
        std::lock_guard lock(foundLock_);
        if (found_)
            refine(event);
        else
            found_ = key;
    }
}

void ControlLearner::refine(const InputEvent& event) {
    const Rule* rule = ruleOf(event.type);
    const InputKey key = keyOf(event);
    // Comparing whole channels leaves the control out, since the two halves of a pair differ in
    // just that.
    if (rule == nullptr || !rule->finer || key.wholeChannel() != found_->wholeChannel())
        return;
    const uint16_t finer = rule->finer(found_->control(), event.control);
    // Zero means that the two controls form nothing finer, and the first find stays.
    if (finer != 0)
        found_ = InputKey(event.type, event.id, event.channel, finer);
}

void ControlLearner::forget() {
    std::lock_guard lock(foundLock_);
    found_.reset();
}

std::optional<InputKey> ControlLearner::learned() const {
    std::lock_guard lock(foundLock_);
    return found_;
}

bool ControlLearner::moved(const InputEvent& event, float rest) const {
    const Rule* rule = ruleOf(event.type);
    return rule != nullptr && rule->moved(event, rest);
}

InputKey ControlLearner::keyOf(const InputEvent& event) const {
    const Rule* rule = ruleOf(event.type);
    const bool withControl = rule != nullptr && rule->learnsControl;
    // Without the control, all readings of such a channel share one key, in the baseline as well
    // as in the find.
    return InputKey(event.type, event.id, event.channel, withControl ? event.control : uint16_t{0});
}

}  // namespace gantrix
