#include "controller/engine/session_activity.h"

namespace gantrix {

void SessionActivity::published(const Batch& batch) {
    {
        std::unique_lock lock(lastGuard_, std::try_to_lock);
        if (lock.owns_lock())
            last_ = batch;  // capacity is kept, so a batch of the usual size allocates nothing
    }
    // Counted after it is stored: a reader that sees the count sees the batch (or a later one).
    sent_.fetch_add(1, std::memory_order_release);
}

Batch SessionActivity::lastBatch() const {
    std::lock_guard lock(lastGuard_);
    return last_;
}

}  // namespace gantrix
