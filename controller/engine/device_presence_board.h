#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "controller/input/input_device.h"

namespace gantrix {

// What the polling thread publishes about its devices' presence for the window: one entry per
// device, in registration order. Publishing never waits, as SessionActivity's: the polling thread
// only tries the guard, and a list it could not store waits in its own copy for the next cycle.
//
// Threads: the polling thread publishes and offers; the window thread reads, and clears while no
// polling thread runs. `version_` is atomic; `stored_` is guarded by `guard_` (the polling thread
// uses try_lock only); `pending_` and `hasPending_` belong to the polling thread.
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
    uint64_t version() const { return version_.load(std::memory_order_acquire); }
    // Window thread: the stored list; empty before the first publication since clear().
    Snapshot snapshot() const;
    // Window thread, while no polling thread runs: forgets the list (a new run publishes anew).
    void clear();

private:
    std::atomic<uint64_t> version_{0};
    mutable std::mutex guard_;  // guards stored_
    std::vector<Entry> stored_;
    std::vector<Entry> pending_;
    bool hasPending_ = false;
};

}  // namespace gantrix
