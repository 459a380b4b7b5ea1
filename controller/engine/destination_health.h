#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "controller/diag/inheriting_mutex.h"

namespace gantrix {

// What one destination has done over its sessions: the packets (datagrams or bundles) that went
// out, and its last failure (a refusal, a name that does not resolve, ...) with the time it was
// met, for the window's list of destinations. Failures are noted when the sink says them (once
// per stretch, as on standard error), so the polling thread pays for a text only then.
//
// Threads: the sending thread (the polling thread during a session) counts and notes, any thread
// reads. The count is an atomic; the failure is under `guard_`, an InheritingMutex held only to
// copy it, so the real-time polling thread never waits for the window's time slice.
class DestinationHealth {
public:
    struct Failure {
        std::string what;
        std::chrono::system_clock::time_point when;
    };

    void countSent(uint64_t packets = 1) { sent_.fetch_add(packets, std::memory_order_relaxed); }
    uint64_t sent() const { return sent_.load(std::memory_order_relaxed); }

    void noteFailure(std::string what) {
        Failure failure{std::move(what), std::chrono::system_clock::now()};
        const std::lock_guard<InheritingMutex> lock(guard_);
        last_ = std::move(failure);
    }
    std::optional<Failure> lastFailure() const {
        const std::lock_guard<InheritingMutex> lock(guard_);
        return last_;
    }

private:
    std::atomic<uint64_t> sent_{0};
    mutable InheritingMutex guard_;
    std::optional<Failure> last_;
};

}  // namespace gantrix
