#pragma once

#include "controller/engine/command_record.h"

namespace gantrix {

// Where each cycle's batch goes. The polling thread calls all three operations, each while it
// holds the input manager's sink lock; their results are for the sink's own use.
class OutputSink {
public:
    virtual ~OutputSink() = default;

    // Prepares for a session (once at each session start).
    virtual bool open() = 0;
    // Ends the session (once at each session end).
    virtual bool close() = 0;
    // Delivers one batch (once per cycle that produced records).
    virtual bool send(const Batch& batch) = 0;
};

}  // namespace gantrix
