#pragma once

#include <cstdint>
#include <string>

#include "controller/engine/command_record.h"
#include "controller/engine/mapping_table.h"
#include "controller/input/input_event.h"

namespace gantrix {

// The trace line the polling thread writes for every input event, linked or not.
inline constexpr const char* kInputTraceFormat =
    "- Input:  Type: %d  ID: %d  Channel: %d  Value: %.1f\n";

// Adds the trace line of one event (with the line end that traceToFile adds) to `lines`.
void appendEventTrace(const InputEvent& event, std::string& lines);

// Queues the trace lines of a cycle's events for the debug file as one record; the log writer
// formats them.
void traceEvents(const EventList& events);

// Looks one event up and, for each hit, appends its command record with the link's shaped value:
// first the link to the event's own control (a MIDI control change, note, ...), then the link to
// the whole controller (for MIDI, the channel).
void translateEvent(const InputEvent& event, const MappingTable& table, Batch& batch);

// Adds one poll's readings to those waiting to be sent (both in arrival order). A control's
// readings from earlier polls keep where it turned: a reading that goes on in the direction of the
// control's last two waiting ones replaces the last, so a fader moved while the frame waits sends
// where the move started and its latest value, and a button pressed and released sends both; a
// reading equal to the control's last waiting one is dropped. The readings of one poll are all
// kept, as the device gave them.
void mergeReadings(EventList& waiting, const EventList& polled);

// The program-wide count of batches handed to the sinks; zero at program start, never reset.
class BatchCounter {
public:
    // Prints the current count ("%d\n") to standard error, then adds one. Returns the count
    // printed.
    static int32_t printAndAdvance();
    static int32_t current();
};

}  // namespace gantrix
