#include "controller/session/control_learner.h"

namespace gantrix {

ControlLearner::ControlLearner(const std::vector<ControllerKind>& kinds) {
    for (const ControllerKind& kind : kinds) {
        if (kind.moved)
            rules_.push_back({kind.type, kind.moved, kind.learnsControl});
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
    {
        std::lock_guard lock(foundLock_);
        if (found_)
            return;
    }
    for (const InputEvent& event : events) {
        const InputKey key = keyOf(event);
        const auto rest = rest_.find(key);
        if (!moved(event, rest == rest_.end() ? 0.0f : rest->second))
            continue;
        std::lock_guard lock(foundLock_);
        found_ = key;
        return;
    }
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
    return InputKey(event.type, event.id, event.channel, withControl ? event.control : uint16_t{0});
}

}  // namespace gantrix
