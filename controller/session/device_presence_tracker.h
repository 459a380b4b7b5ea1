#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "controller/engine/input_manager.h"
#include "controller/input/controller_kind.h"
#include "controller/input/device_presence.h"

namespace gantrix {

// A device coming or going, as the window's status bar and the headless mode tell it.
struct PresenceChange {
    DevicePresence presence;  // as it is now
    // Absent when the session started, with a link to one of its rows: the links send nothing.
    bool missingAtStart = false;

    friend bool operator==(const PresenceChange&, const PresenceChange&) = default;
};

// What is known of whether the setting's devices are there, for the rows behind them. While the
// polling thread runs (a session, or listening for learning) it is what that thread published;
// between sessions the kinds' probes look: the frequent ones at every refresh, the others when a
// setting is prepared and after each polling run.
//
// Window thread only (the main thread in headless mode).
class DevicePresenceTracker {
public:
    // One device of the setting: the rows with `type` and `id` are its.
    struct Seat {
        int32_t type = 0;
        int32_t id = 0;
        const InputDevice* device = nullptr;  // as registered with the input manager
        ControllerKind::ProbeDevice probe;    // empty: the kind cannot look
        bool probeOften = false;
    };
    // Tells whether a row with this type and id is linked to a part.
    using IsLinked = std::function<bool(int32_t type, int32_t id)>;

    // A new setting's devices: nothing known yet, every probe due.
    void reset(std::vector<Seat> seats);
    // A session is starting: its first publication also reports the linked devices missing.
    void sessionStarting() { missingReportDue_ = true; }

    // Takes in what is new and returns the changes: a device that came or went (or, present,
    // changed its name), and at a session's start the linked ones missing. What is first learnt
    // of a device is no change.
    std::vector<PresenceChange> refresh(const InputManager& manager, const IsLinked& linked);

    // The presence of the device behind rows of this type and id; null when none is known.
    const DevicePresence* presenceOf(int32_t type, int32_t id) const;

private:
    struct Known {
        Seat seat;
        DevicePresence presence;
        bool known = false;
    };
    void learn(Known& known, const DevicePresence& now, std::vector<PresenceChange>& changes);
    void probe(bool all, std::vector<PresenceChange>& changes);

    std::vector<Known> seats_;
    uint64_t seenVersion_ = 0;       // the board's version taken in last
    bool polledBefore_ = false;      // the polling thread ran at the last refresh
    bool slowProbesDue_ = true;      // the probes that do not run every refresh
    bool missingReportDue_ = false;  // see sessionStarting()
};

}  // namespace gantrix
