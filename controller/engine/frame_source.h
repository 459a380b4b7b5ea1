#pragma once

#include <cstdint>
#include <optional>

#include "controller/engine/frame.h"

namespace gantrix {

// Something beside the devices that feeds a session's cycles with records of its own (a recorded
// take played back, a generated movement). Registered with the input manager like a device; the
// polling thread asks it once per session cycle, after the devices' readings were translated and
// before the frame goes to the destinations, so there is still one packet per cycle.
//
// Merge rule: a live reading beats a source. A record the source adds for a part that a device's
// record of the same cycle already drives is dropped; the others join the frame after the live
// records.
class FrameSource {
public:
    virtual ~FrameSource() = default;

    // Polling thread, once per session cycle: appends the records due at the frame's time
    // (`frame.scheduledAt`, `frame.sessionTime`) to `frame.records`; leaves the records there
    // untouched. Should not allocate: the frame's records keep their capacity between cycles.
    virtual void addRecords(Frame& frame) = 0;

    // Polling thread: the cycle time (nanoseconds, as `frame.scheduledAt`) at which the source
    // next has records, so a polling thread that sends on input wakes for them instead of
    // waiting for input; a time already passed means at once, none means nothing is scheduled
    // (the source is then only asked with the frames that leave anyway). A fixed cycle asks
    // every cycle and does not look.
    virtual std::optional<int64_t> nextDueAt() const { return std::nullopt; }
};

}  // namespace gantrix
