#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

#include "controller/engine/command_record.h"

// The hand-over of received records from the receiving thread to the window thread. A joint's
// record replaces the one still waiting for the same joint (the window draws only the latest);
// animation, sound, camera and scene records wait in order, so a command is never lost between
// two frames, up to kMaxWaiting records (more are dropped and counted).
namespace gantrix::preview {

struct InboxFigures {
    uint64_t packets = 0;  // packets and bundles received since the start
    uint64_t dropped = 0;  // records dropped while the window was not taking them
    bool any = false;      // whether a packet has arrived yet
    std::chrono::steady_clock::time_point last;  // when the latest packet arrived
};

class PacketInbox {
public:
    static constexpr std::size_t kMaxWaiting = 4096;

    // Set before the receiving thread starts, never changed after: called on the receiving
    // thread (outside the guard) when records arrive in an empty inbox, so the window can take
    // them at once rather than at its next frame.
    void setWake(std::function<void()> wake) { wake_ = std::move(wake); }
    // Receiving thread: one packet's records, arrived at `at`.
    void put(const Batch& records, std::chrono::steady_clock::time_point at);
    // Window thread: the records waiting, in arrival order (`into` is replaced), and the figures.
    InboxFigures take(Batch& into);

private:
    void add(const Batch& records, std::chrono::steady_clock::time_point at);  // under guard_

    // Guards every member below: the receiving thread holds it for one packet's records, the
    // window thread for one swap, so neither waits long for the other.
    mutable std::mutex guard_;
    Batch waiting_;
    InboxFigures figures_;
    std::function<void()> wake_;  // set before the receiving thread starts (see setWake)
};

}  // namespace gantrix::preview
