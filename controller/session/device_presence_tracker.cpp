#include "controller/session/device_presence_tracker.h"

#include <algorithm>

namespace gantrix {

void DevicePresenceTracker::reset(std::vector<Seat> seats) {
    seats_.clear();
    for (Seat& seat : seats) seats_.push_back({std::move(seat), {}, false});
    slowProbesDue_ = true;
    seenVersion_ = 0;
}

// A change is a device coming or going, or another name while present: an absent device's reason
// and remembered name differ between the polling thread and a probe without it being news.
void DevicePresenceTracker::learn(Known& known, const DevicePresence& now,
                                  std::vector<PresenceChange>& changes) {
    const bool news = known.known && (now.present != known.presence.present ||
                                      (now.present && now.name != known.presence.name));
    if (news)
        changes.push_back({now, false});
    // An absent device keeps the name it was last seen with.
    const std::string lastName = known.presence.name;
    known.presence = now;
    if (!now.present && now.name.empty())
        known.presence.name = lastName;
    known.known = true;
}

void DevicePresenceTracker::probe(bool all, std::vector<PresenceChange>& changes) {
    for (Known& known : seats_) {
        if (known.seat.probe && (all || known.seat.probeOften))
            learn(known, known.seat.probe(known.seat.id), changes);
    }
}

std::vector<PresenceChange> DevicePresenceTracker::refresh(const InputManager& manager,
                                                           const IsLinked& linked) {
    std::vector<PresenceChange> changes;
    if (!manager.isRunning() && !manager.isListening()) {
        if (polledBefore_)
            slowProbesDue_ = true;  // what was plugged in or out meanwhile
        polledBefore_ = false;
        missingReportDue_ = false;
        probe(slowProbesDue_, changes);
        slowProbesDue_ = false;
        return changes;
    }
    polledBefore_ = true;
    const DevicePresenceBoard& board = manager.devicePresence();
    if (board.version() == seenVersion_)
        return changes;
    const DevicePresenceBoard::Snapshot snapshot = board.snapshot();
    seenVersion_ = snapshot.version;
    if (snapshot.entries.empty())
        return changes;  // the run has not published yet
    const bool reportMissing = missingReportDue_ && manager.isRunning();
    for (Known& known : seats_) {
        const auto entry = std::find_if(
            snapshot.entries.begin(), snapshot.entries.end(),
            [&](const DevicePresenceBoard::Entry& e) { return e.device == known.seat.device; });
        if (entry == snapshot.entries.end() || entry->presence.device.empty())
            continue;  // gone, or a device that cannot tell
        const size_t before = changes.size();
        learn(known, entry->presence, changes);
        if (!reportMissing || known.presence.present || !linked(known.seat.type, known.seat.id))
            continue;
        if (changes.size() > before)
            changes.back().missingAtStart = true;
        else
            changes.push_back({known.presence, true});
    }
    if (reportMissing)
        missingReportDue_ = false;
    return changes;
}

const DevicePresence* DevicePresenceTracker::presenceOf(int32_t type, int32_t id) const {
    for (const Known& known : seats_) {
        if (known.known && known.seat.type == type && known.seat.id == id)
            return &known.presence;
    }
    return nullptr;
}

}  // namespace gantrix
