#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "controller/engine/command_record.h"

namespace gantrix {

// What the polling thread publishes about the running session for the window's status line: how
// many batches it handed to the sinks and the last one. Publishing never waits: the polling
// thread only tries the guard, and when the window is copying the last batch at that moment the
// stored one stays one batch behind until the next.
//
// Threads: the polling thread publishes, the window thread reads. `sent_` is atomic; `last_` is
// guarded by `lastGuard_` (the polling thread uses try_lock only).
class SessionActivity {
public:
    // Polling thread: one batch was handed to the sinks.
    void published(const Batch& batch);

    // Any thread: the batches sent since the program started.
    uint64_t batchesSent() const { return sent_.load(std::memory_order_acquire); }
    // Window thread: a copy of the last batch sent; empty before the first.
    Batch lastBatch() const;

private:
    std::atomic<uint64_t> sent_{0};
    mutable std::mutex lastGuard_;  // guards last_
    Batch last_;
};

}  // namespace gantrix
