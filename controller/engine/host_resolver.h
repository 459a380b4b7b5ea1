#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "controller/diag/inheriting_mutex.h"
#include "controller/engine/host_lookup.h"

namespace gantrix {

// Keeps one host name's address current on a lookup thread of its own, so that the polling thread
// never waits on a name service: the thread looks the name up at once and then again every
// `every`, which retries a name that does not resolve and notices one that stops resolving or
// moves to another address. The polling thread only reads the latest answer.
class HostResolver {
public:
    enum class State { pending, found, failed };
    struct Answer {
        State state = State::pending;
        HostLookupResult lookup;
        uint32_t number = 0;  // counts the answers that differed from the one before
    };

    // Starts the lookup thread. The lookup function is kept by that thread until it ends.
    HostResolver(std::string host, HostLookup lookUp, std::chrono::milliseconds every);
    // Ends the lookup thread without waiting for a lookup in progress (that can take seconds):
    // the thread ends when the lookup returns, and its result is dropped.
    ~HostResolver();
    HostResolver(const HostResolver&) = delete;
    HostResolver& operator=(const HostResolver&) = delete;

    // Polling thread: copies the latest answer into `answer` when its number differs from
    // `answer.number`. Costs one atomic read when nothing changed.
    bool takeChange(Answer& answer);
    // Any thread but the polling thread: waits until the first lookup has answered.
    Answer waitForFirstAnswer();

private:
    struct Shared;
    static void run(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> shared_;
};

}  // namespace gantrix
