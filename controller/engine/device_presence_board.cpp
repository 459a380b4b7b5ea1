#include "controller/engine/device_presence_board.h"

namespace gantrix {

void DevicePresenceBoard::publish(std::vector<Entry> entries) {
    pending_ = std::move(entries);
    hasPending_ = true;
    offer();
}

void DevicePresenceBoard::offer() {
    if (!hasPending_)
        return;
    std::unique_lock lock(guard_, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    stored_.swap(pending_);
    hasPending_ = false;
    version_.fetch_add(1, std::memory_order_release);
}

DevicePresenceBoard::Snapshot DevicePresenceBoard::snapshot() const {
    std::lock_guard lock(guard_);
    return {version_.load(std::memory_order_acquire), stored_};
}

void DevicePresenceBoard::clear() {
    std::lock_guard lock(guard_);
    stored_.clear();
    pending_.clear();
    hasPending_ = false;
    version_.fetch_add(1, std::memory_order_release);
}

}  // namespace gantrix
