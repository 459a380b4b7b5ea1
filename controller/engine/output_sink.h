#pragma once

#include <memory>

#include "controller/engine/frame.h"

namespace gantrix {

class DestinationHealth;
class TargetNames;

// Where each cycle's frame goes: one destination of a session (Destinations). The polling thread
// calls open, send and close, each while it holds the destinations' guard; their results are for
// the sink's own use.
class OutputSink {
public:
    virtual ~OutputSink() = default;

    // Prepares for a session (once at each session start).
    virtual bool open() = 0;
    // Takes part in a session that is already running (the sink was added during it), from the
    // next frame on; as open() unless the sink cares where in the session it came in.
    virtual bool join() { return open(); }
    // Ends the session (once at each session end).
    virtual bool close() = 0;
    // Delivers one cycle's frame (once per cycle that produced records). The frame is reused for
    // the next cycle: a sink that keeps anything copies it.
    virtual bool send(const Frame& frame) = 0;

    // The named addresses of the current scene's targets, for sinks that address targets by name
    // (the others ignore them). Called on the window thread, also while a session runs; a sink
    // takes them into use from its next open().
    virtual void useTargetNames(std::shared_ptr<const TargetNames> /*names*/) {}

    // Never on the polling thread: waits until a destination given by host name has its first
    // lookup's answer, so that the next open() can tell whether the name resolves (open never
    // waits for a lookup). Nothing to wait for by default.
    virtual void waitForAddress() {}

    // The packets a sink that sends to a server sent and its last failure (any thread may read
    // it); null for the sinks that send nowhere.
    virtual const DestinationHealth* health() const { return nullptr; }
};

}  // namespace gantrix
