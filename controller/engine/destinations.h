#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "controller/engine/frame.h"
#include "controller/engine/output_sink.h"

namespace gantrix {

class DestinationHealth;
class PacketLogSink;
class TargetNames;

// A destination server as the user chose it: its kind (destination_kinds.h), host and port.
struct ServerDestination {
    std::string kind;
    std::string host;
    uint16_t port = 0;
    friend bool operator==(const ServerDestination&, const ServerDestination&) = default;
};

// Everything a session's frames go to, in registration order: the packet log, the destination
// servers (both owned here) and any other sink handed in by reference (a preview, a recorder,
// the tests' sinks). The one owner of the session's sinks and of their open/close/send calls.
//
// Threads: the window thread adds and removes (and reads the lists); the polling thread opens
// every sink at a session's start, hands each frame out and closes them at the end. `guard_`
// covers the list and each entry's open/leaving/released flags; the polling thread holds it while
// it opens, sends or closes, the window thread while it reads or changes the list. A sink added
// during a session joins it at once: the polling thread opens it before its next frame (a preview
// or a recorder started mid-show gets the show from then on). A removal during a session marks the
// entry as leaving and waits (at most one cycle) until the polling thread has closed it; once
// remove() returns, the sink is never touched again (an owned sink is destroyed then, on the
// calling thread).
class Destinations {
public:
    Destinations();
    // Only once no polling thread uses them any more (the input manager stopped first).
    ~Destinations();
    Destinations(const Destinations&) = delete;
    Destinations& operator=(const Destinations&) = delete;

    // Window thread.

    // Appends a sink kept by the caller, who must keep it alive until remove() returned for it (or
    // these destinations are gone). Returns the number of sinks now registered.
    int add(OutputSink& sink);
    // Takes a sink out (see above). False when it was not registered.
    bool remove(OutputSink& sink);
    int count() const;

    // Adds a destination server of `kind` unless one with the same host and port is there already,
    // of any kind: two would make the renderer carry out every command twice, and a second protocol
    // on one port would send its receiver datagrams it cannot read. Host names compare without
    // case, and "localhost" counts as 127.0.0.1. Returns whether a destination was added.
    bool addServer(const std::string& host, uint16_t port, const std::string& kind);
    // Takes the server of that host and port out (also during a session).
    bool removeServer(const std::string& host, uint16_t port);
    // The servers, as given, in the order they were added.
    std::vector<ServerDestination> servers() const;
    // The server's packets and last failure; null when there is no such server (or its kind keeps
    // no count).
    const DestinationHealth* health(const std::string& host, uint16_t port) const;

    // Replaces the packet log (the former one is taken out first); null: none.
    void replacePacketLog(std::unique_ptr<PacketLogSink> log);
    const PacketLogSink* packetLog() const { return packetLog_; }

    // The names handed to every sink there and to the servers added later; each takes them into
    // use at its next open().
    void useTargetNames(std::shared_ptr<const TargetNames> names);

    // Polling thread.

    // Opens every registered sink: from now on until close(), they are the session's.
    void open();
    // Closes the leaving sinks (waking their removal) and opens the joining ones, then hands the
    // frame to every open sink.
    void send(const Frame& frame);
    // Closes the leaving and opens the joining sinks only (a cycle without records).
    void releaseLeaving();
    // Closes every open sink; the session is over.
    void close();

private:
    struct Entry {
        OutputSink* sink = nullptr;
        std::unique_ptr<OutputSink> owned;  // the servers and the packet log
        bool isServer = false;
        ServerDestination server;
        std::string comparedHost;  // the server's host as compared (lower case, 127.0.0.1)
        bool open = false;         // opened by the running session: only open sinks take part
        bool joining = false;      // added during a session; the polling thread opens it
        bool leaving = false;      // removal asked for; the polling thread closes it
        bool released = false;     // closed for its removal: never touched again
    };

    // Under guard_: the entry's index, or -1.
    int find(const OutputSink& sink) const;
    int findServer(const std::string& comparedHost, uint16_t port) const;
    // Takes entry `at` out, waiting for the polling thread during a session.
    void removeAt(std::unique_lock<std::mutex>& lock, int at);
    // Appends an entry; during a session it joins at the polling thread's next call.
    void appendLocked(Entry entry);
    void settleLocked();

    mutable std::mutex guard_;                  // guards entries_ and inSession_
    std::condition_variable released_;          // with guard_: a leaving sink was closed
    std::vector<Entry> entries_;                // registration order
    bool inSession_ = false;                    // the polling thread opens, sends, closes
    PacketLogSink* packetLog_ = nullptr;        // window thread only; owned by its entry
    std::shared_ptr<const TargetNames> names_;  // window thread only
};

}  // namespace gantrix
