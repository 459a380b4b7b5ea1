/*
 * Passes whole presence lists from the polling thread to the window by way of a Handover.
 */
#include "controller/engine/device_presence_board.h"

namespace gantrix {

void DevicePresenceBoard::publish(std::vector<Entry> entries) {
    handover_.publish(std::move(entries));
}

void DevicePresenceBoard::offer() {
    handover_.offer();
}

DevicePresenceBoard::Snapshot DevicePresenceBoard::snapshot() const {
    Snapshot snapshot;
    // One read() yields both list and version; a separate version() call could pair mismatched
    // ones.
    snapshot.version =
        handover_.read([&](const std::vector<Entry>& stored) { snapshot.entries = stored; });
    return snapshot;
}

void DevicePresenceBoard::clear() {
    handover_.reset({});
}

}  // namespace gantrix
