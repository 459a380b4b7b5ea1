#pragma once

#include <atomic>
#include <cstdint>

#include "controller/engine/command_record.h"
#include "controller/engine/handover.h"

namespace gantrix {

// What the polling thread publishes about the running session for the window's status line: how
// many batches it handed to the sinks and the last one. Publishing never waits: the last batch
// goes to the window through a `Handover` (see handover.h); when the window holds its guard at
// that moment, the batch is offered again at the next cycle, so it is late, never lost.
//
// Threads: the polling thread publishes and offers, the window thread reads. `sent_` is atomic;
// the last batch is guarded as `Handover` says.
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
    Handover<Batch> last_;
};

}  // namespace gantrix
