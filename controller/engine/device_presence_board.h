#pragma once

#include <cstdint>
#include <vector>

#include "controller/engine/handover.h"
#include "controller/input/input_device.h"

namespace gantrix {

// What the polling thread publishes about its devices' presence for the window: one entry per
// device, in registration order. Publishing never waits: the list goes to the window through a
// `Handover` (see handover.h), and a list it could not store waits for the next cycle's offer.
//
// Threads: as `Handover`'s: the polling thread publishes and offers; the window thread reads, and
// clears while no polling thread runs.
class DevicePresenceBoard {
public:
    struct Entry {
        const InputDevice* device = nullptr;  // an identity only: never called through here
        DevicePresence presence;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    struct Snapshot {
        uint64_t version = 0;  // grows with every list stored or cleared
        std::vector<Entry> entries;
    };

    // Polling thread: the devices' presence changed; `entries` is the whole new list.
    void publish(std::vector<Entry> entries);
    // Polling thread, once a cycle: stores a list that could not be stored yet.
    void offer();

    // Any thread: changes whenever the stored list does, so a reader copies only then.
    uint64_t version() const { return handover_.version(); }
    // Window thread: the stored list; empty before the first publication since clear().
    Snapshot snapshot() const;
    // Window thread, while no polling thread runs: forgets the list (a new run publishes anew).
    void clear();

private:
    Handover<std::vector<Entry>> handover_;
};

}  // namespace gantrix
