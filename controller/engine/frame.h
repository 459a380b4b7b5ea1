#pragma once

#include <cstdint>

#include "controller/engine/command_record.h"

namespace gantrix {

// What one polling cycle hands to the destinations: its number, when it was scheduled and its
// records. The polling thread builds one per cycle that produced records, reusing a single frame
// (its records keep their capacity), so a cycle allocates nothing for it.
struct Frame {
    // The cycle's number within the session, from 0; cycles without records count too.
    uint64_t cycle = 0;
    // The cycle's deadline on the cycle clock (nanoseconds of the monotonic clock).
    int64_t scheduledAt = 0;
    // The deadline less the session's first one (nanoseconds): where the cycle stands in the
    // session, whatever its lateness.
    int64_t sessionTime = 0;
    // The cycle's records: the devices' linked readings, then the frame sources' records for
    // other parts, in the order they were produced.
    Batch records;
};

}  // namespace gantrix
