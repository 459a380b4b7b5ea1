#pragma once

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "controller/engine/cycle_clock.h"
#include "controller/engine/poll_wakeup.h"

namespace gantrix::testing {

// A cycle time that moves only when the test moves it (`advance`). A polling thread waiting on it
// really waits until the time passes its deadline or a device wakes it, so a test acts at known
// points: `awaitWaiting` returns once the thread has taken every wake that came before the call
// and waits again.
class SteppedCycleTime : public CycleTime {
public:
    explicit SteppedCycleTime(int64_t start) : now_(start) {}

    int64_t now() override { return now_.load(); }
    void sleepUntil(int64_t deadline) override {
        while (now_.load() < deadline) {
            if (released_.load()) {
                advance(std::chrono::nanoseconds(deadline - now_.load()));
                break;
            }
            waitingFor_.store(deadline);
            ++rounds_;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        waitingFor_.store(kNotWaiting);
    }
    bool sleepUntilWoken(int64_t deadline, PollWakeup& wakeup) override {
        pollfd wait{wakeup.descriptor(), POLLIN, 0};
        for (;;) {
            // Taken before the time is looked at, so a wake before the deadline is never missed.
            if (wakeup.take()) {
                waitingFor_.store(kNotWaiting);
                return true;
            }
            if (now_.load() >= deadline || released_.load()) {
                waitingFor_.store(kNotWaiting);
                return false;
            }
            waitingFor_.store(deadline);
            ++rounds_;
            wait.revents = 0;
            ::poll(&wait, 1, 1);
        }
    }

    void advance(std::chrono::nanoseconds time) { now_ += time.count(); }
    // From now on every wait ends at once (its deadline passed), so a session stops without the
    // test moving the time.
    void release() { released_.store(true); }

    // Returns (within 10 s) once the polling thread waits with nothing left to take, and the
    // deadline it waits for; -1 when it never did.
    int64_t awaitWaiting() {
        // A round counted after a wake was given is followed by the take of that wake: two more
        // rounds mean the thread took it and came back to wait.
        const uint64_t from = rounds_.load();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < giveUp) {
            // The rounds first: the thread stores its deadline before it counts a round.
            if (rounds_.load() >= from + 2) {
                const int64_t deadline = waitingFor_.load();
                if (deadline != kNotWaiting)
                    return deadline;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return kNotWaiting;
    }

private:
    static constexpr int64_t kNotWaiting = -1;
    std::atomic<int64_t> now_;
    std::atomic<int64_t> waitingFor_{kNotWaiting};
    std::atomic<uint64_t> rounds_{0};
    std::atomic<bool> released_{false};
};

}  // namespace gantrix::testing
