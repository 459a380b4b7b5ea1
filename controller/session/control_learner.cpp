#include "controller/session/control_learner.h"

#include <cmath>

#include "controller/input/joystick_device.h"

namespace gantrix {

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

bool ControlLearner::moved(const InputEvent& event, float rest) {
    switch (event.type) {
        case kMidiDevice:
            return true;
        case kKeyboardDevice:
            return event.value != 0.0f;
        case kJoystickDevice:
            if (event.channel >= JoystickDevice::kFirstButtonChannel)
                return event.value != 0.0f;
            return std::fabs(event.value - rest) >= kMove;
        default:
            return false;
    }
}

InputKey ControlLearner::keyOf(const InputEvent& event) {
    return InputKey(event.type, event.id, event.channel,
                    event.type == kMidiDevice ? event.control : uint16_t{0});
}

}  // namespace gantrix
