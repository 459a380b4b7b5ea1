#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "controller/engine/cycle_clock.h"
#include "controller/engine/poll_wakeup.h"

namespace gantrix::testing {

// A cycle clock's time that moves only when told: a sleep jumps to its deadline (after a short
// real pause, so a polling thread on it does not spin), and the work of a cycle is `pass()`ed.
// Atomic so that a polling thread may run on it while the test thread looks.
class FakeCycleTime : public CycleTime {
public:
    explicit FakeCycleTime(int64_t start, std::chrono::microseconds realPause = {})
        : now_(start), realPause_(realPause) {}

    int64_t now() override { return now_.load(); }
    void sleepUntil(int64_t deadline) override {
        if (realPause_.count() > 0)
            std::this_thread::sleep_for(realPause_);
        int64_t now = now_.load();
        while (now < deadline && !now_.compare_exchange_weak(now, deadline)) {
        }
    }
    // A wake that came is taken at once; otherwise the time jumps to the deadline.
    bool sleepUntilWoken(int64_t deadline, PollWakeup& wakeup) override {
        if (wakeup.take())
            return true;
        sleepUntil(deadline);
        return wakeup.take();
    }
    void pass(std::chrono::nanoseconds time) { now_ += time.count(); }

private:
    std::atomic<int64_t> now_;
    std::chrono::microseconds realPause_;
};

}  // namespace gantrix::testing
