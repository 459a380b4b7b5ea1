#include "controller/engine/live_values.h"

#include <algorithm>

namespace gantrix {

namespace {

template <typename Table>
auto lowerBound(Table& table, InputKey key) {
    return std::lower_bound(
        table.begin(), table.end(), key,
        [](const LiveValues::Reading& reading, InputKey wanted) { return reading.key < wanted; });
}

}  // namespace

void LiveValues::restart() {
    own_.clear();
    ++ownRun_;
    ownChanged_ = true;
}

void LiveValues::set(InputKey key, float value) {
    auto place = lowerBound(own_, key);
    if (place != own_.end() && place->key == key) {
        if (place->value == value)
            return;
        place->value = value;
    } else {
        // A controller read for the first time in this run: the only time the table grows.
        own_.insert(place, Reading{key, value});
    }
    ownChanged_ = true;
}

void LiveValues::take(const EventList& events) {
    for (const InputEvent& event : events) {
        const InputKey key(event.type, event.id, event.channel, event.control);
        if (event.control != 0) {
            set(key, event.controlValue);
            set(key.wholeChannel(), event.value);
        } else {
            set(key, event.value);
        }
    }
}

void LiveValues::offer() {
    if (!ownChanged_)
        return;
    std::unique_lock lock(shownGuard_, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    shown_ = own_;  // the capacity is kept: a table of the usual size allocates nothing
    shownRun_ = ownRun_;
    ownChanged_ = false;
    version_.fetch_add(1, std::memory_order_release);
}

LiveValues::Handed LiveValues::readInto(Table& into) const {
    std::lock_guard lock(shownGuard_);
    into = shown_;
    return {version_.load(std::memory_order_relaxed), shownRun_};
}

std::optional<float> LiveValues::find(const Table& table, InputKey key) {
    const auto place = lowerBound(table, key);
    if (place == table.end() || !(place->key == key))
        return std::nullopt;
    return place->value;
}

}  // namespace gantrix
