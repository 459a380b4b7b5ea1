#pragma once

#include <cstdint>

#include "controller/engine/command_record.h"
#include "controller/engine/mapping_table.h"
#include "controller/input/input_event.h"

namespace gantrix {

// The trace line the polling thread writes for every input event, linked or not.
inline constexpr const char* kInputTraceFormat =
    "- Input:  Type: %d  ID: %d  Channel: %d  Value: %.1f\n";

// Writes the trace line of one event to the debug file.
void traceEvent(const InputEvent& event);

// Looks one event up and, on a hit, appends its command record to the batch.
void translateEvent(const InputEvent& event, const MappingTable& table, Batch& batch);

// The program-wide count of batches handed to the sinks; zero at program start, never reset.
class BatchCounter {
public:
    // Prints the current count ("%d\n") to standard error, then adds one. Returns the count printed.
    static int32_t printAndAdvance();
    static int32_t current();
};

}  // namespace gantrix
