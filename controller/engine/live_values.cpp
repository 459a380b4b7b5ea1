/*
 * Folds each cycle's events into a vector of readings sorted by key, kept in the writer's half of
 * the handover. take() feeds set(), which marks the table changed only when a key is new or its
 * value differs; offer() passes it on and readInto() copies out what was shown last. Both set()
 * and find() search by halving, so every insert must keep the order.
 */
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
    RunTable& own = handover_.own();
    own.table.clear();
    ++own.run;
    // Needed even if the table was already empty, since the run number has changed.
    handover_.markChanged();
}

void LiveValues::set(InputKey key, float value) {
    Table& own = handover_.own().table;
    auto place = lowerBound(own, key);
    if (place != own.end() && place->key == key) {
        if (place->value == value)
            return;
        place->value = value;
    } else {
        // A controller read for the first time in this run: the only time the table grows.
        own.insert(place, Reading{key, value});
    }
    handover_.markChanged();
}

void LiveValues::take(const EventList& events) {
    for (const InputEvent& event : events) {
        const InputKey key(event.type, event.id, event.channel, event.control);
        // Control 0x0115 on channel 1, with control value 51.2 and value 50, sets its own key to
        // 51.2 and, unless controlOnly, the channel's to 50.
        if (event.control != 0) {
            set(key, event.controlValue);
            if (!event.controlOnly)
                set(key.wholeChannel(), event.value);
        } else {
            set(key, event.value);
        }
    }
}

void LiveValues::offer() {
    handover_.offer();
}

LiveValues::Handed LiveValues::readInto(Table& into) const {
    Handed handed;
    handed.version = handover_.read([&](const RunTable& shown) {
        into = shown.table;  // the capacity of `into` is kept
        handed.run = shown.run;
    });
    return handed;
}

std::optional<float> LiveValues::find(const Table& table, InputKey key) {
    const auto place = lowerBound(table, key);
    if (place == table.end() || !(place->key == key))
        return std::nullopt;
    return place->value;
}

}  // namespace gantrix
