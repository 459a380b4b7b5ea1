#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "controller/engine/command_record.h"

namespace gantrix {

// What the polling thread publishes about the running session for the window's status line: how
// many batches it handed to the sinks and the last one. Publishing never waits: the polling
// thread only tries the guard; when the window holds it at that moment, the batch waits in the
// polling thread's own copy and is offered again at the next cycle, so it is late, never lost.
//
// Threads: the polling thread publishes and offers, the window thread reads. `sent_` is atomic;
// `last_` is guarded by `lastGuard_` (the polling thread uses try_lock only); `pending_` and
// `hasPending_` belong to the polling thread alone.
class SessionActivity {
public:
    // Polling thread: one batch was handed to the sinks.
    void published(const Batch& batch);
    // Polling thread, once a cycle: hands a batch that could not be stored yet to the window.
    void offer();

    // Any thread: the batches sent since the program started.
    uint64_t batchesSent() const { return sent_.load(std::memory_order_acquire); }
    // Window thread: a copy of the last batch sent; empty before the first.
    Batch lastBatch() const;

private:
    std::atomic<uint64_t> sent_{0};
    mutable std::mutex lastGuard_;  // guards last_
    Batch last_;
    Batch pending_;            // the last batch published, until stored in last_
    bool hasPending_ = false;  // pending_ is newer than last_
};

}  // namespace gantrix
