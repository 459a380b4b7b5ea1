#include "controller/engine/session_activity.h"

namespace gantrix {

void SessionActivity::published(const Batch& batch) {
    last_.publish(batch);  // copied: the capacity is kept, so a usual batch allocates nothing
    // Counted after the offer: without a reader in the way, one that sees the count sees the
    // batch (or a later one).
    sent_.fetch_add(1, std::memory_order_release);
}

void SessionActivity::offer() {
    last_.offer();
}

Batch SessionActivity::lastBatch() const {
    return last_.copy();
}

}  // namespace gantrix
