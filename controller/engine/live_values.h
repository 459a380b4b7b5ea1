#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "controller/engine/handover.h"
#include "controller/engine/input_key.h"
#include "controller/input/input_event.h"

namespace gantrix {

// The latest reading of every controller the polling thread read in its current run (a session,
// or polling only to listen), for the window's live display of the controller rows. A reading is
// kept under the key a link to it has: a MIDI control's reading under its control's key (with the
// control's own value) and under its channel's key, as the mapping-table lookup sees it.
//
// Publishing never waits: the table goes to the window through a `Handover` (see handover.h), so
// the window sees a reading late, never a torn table, and the polling thread is never held up.
//
// Threads: as `Handover`'s: the polling thread builds and offers, the window thread reads.
class LiveValues {
public:
    struct Reading {
        InputKey key;
        float value = 0.0f;
        friend bool operator==(const Reading&, const Reading&) = default;
    };
    // Ordered by key, one reading per key.
    using Table = std::vector<Reading>;

    // Polling thread, as a run begins: the former run's readings are forgotten (a device read
    // then may be gone now). The next offer hands over the run's first table (with the resting
    // values its first cycle takes in) under a new run number.
    void restart();
    // Polling thread: takes the readings of one cycle in, in poll order (a later reading of a key
    // replaces an earlier one). Also takes the resting values a run starts with.
    void take(const EventList& events);
    // Polling thread, once a cycle: hands the table to the window when it changed, unless the
    // window holds the guard at this moment (then the next cycle offers it again).
    void offer();

    // Any thread: grows by one with every table handed over, so a reader knows when to read.
    uint64_t version() const { return handover_.version(); }
    // What a read handed over: the table's version and the number of the run it belongs to.
    struct Handed {
        uint64_t version = 0;
        uint64_t run = 0;
    };
    // Window thread: copies the table handed over last into `into` (its capacity is kept).
    Handed readInto(Table& into) const;

    // The reading of `key` in `table`, if any.
    static std::optional<float> find(const Table& table, InputKey key);

private:
    // A run's table and the run's number, as handed over together.
    struct RunTable {
        Table table;
        uint64_t run = 0;
    };
    void set(InputKey key, float value);

    Handover<RunTable> handover_;
};

}  // namespace gantrix
