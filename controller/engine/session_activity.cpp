#include "controller/engine/session_activity.h"

namespace gantrix {

void SessionActivity::published(const Batch& batch) {
    pending_ = batch;  // capacity is kept, so a batch of the usual size allocates nothing
    hasPending_ = true;
    offer();
    // Counted after the offer: without a reader in the way, one that sees the count sees the
    // batch (or a later one).
    sent_.fetch_add(1, std::memory_order_release);
}

void SessionActivity::offer() {
    if (!hasPending_)
        return;
    std::unique_lock lock(lastGuard_, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    last_ = pending_;
    hasPending_ = false;
}

Batch SessionActivity::lastBatch() const {
    std::lock_guard lock(lastGuard_);
    return last_;
}

}  // namespace gantrix
