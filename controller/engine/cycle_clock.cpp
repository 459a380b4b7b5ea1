/*
 * Paces the polling loop on a grid of deadlines. planCycle() is pure arithmetic, and CycleClock
 * feeds it the time from its CycleTime, sleeps there and stores the next deadline. start() has to
 * come before waitForNextCycle(), because it sets the deadline the later ones are derived from.
 * The remaining functions ask the kernel for SCHED_FIFO, one for the calling thread and one on a
 * short-lived probe thread, which leaves the caller's scheduling as it was.
 */
#include "controller/engine/cycle_clock.h"

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <string.h>
#include <time.h>

#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>

#include "controller/diag/trace.h"
#include "controller/engine/poll_wakeup.h"

namespace gantrix {

namespace {

constexpr int64_t kNanosPerSecond = 1'000'000'000;
// Well above ordinary threads, well below the kernel's own real-time threads (50) and audio
// servers, which must keep winning.
constexpr int kPollingPriority = 10;

class MonotonicCycleTime : public CycleTime {
public:
    int64_t now() override {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<int64_t>(now.tv_sec) * kNanosPerSecond + now.tv_nsec;
    }
    void sleepUntil(int64_t deadline) override {
        const timespec until{static_cast<time_t>(deadline / kNanosPerSecond),
                             static_cast<long>(deadline % kNanosPerSecond)};
        // The error comes back as the return value, not in errno. As the deadline is absolute, an
        // interrupted sleep restarts with the same argument.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
    }
};

}  // namespace

bool CycleTime::sleepUntilWoken(int64_t deadline, PollWakeup& wakeup) {
    if (wakeup.descriptor() < 0) {
        sleepUntil(deadline);
        return false;
    }
    pollfd wait{wakeup.descriptor(), POLLIN, 0};
    for (;;) {
        // Looked at before the time, so a wake already pending is reported even when the deadline
        // has passed.
        if (wakeup.take())
            return true;
        const int64_t left = deadline - now();
        if (left <= 0)
            return false;
        const timespec timeout{static_cast<time_t>(left / kNanosPerSecond),
                               static_cast<long>(left % kNanosPerSecond)};
        wait.revents = 0;
        ::ppoll(&wait, 1, &timeout, nullptr);  // a signal or the timeout: looked at again
    }
}

CycleTime& monotonicCycleTime() {
    static MonotonicCycleTime time;  // no state: shared by every clock
    return time;
}

CycleClock::CycleClock(std::chrono::nanoseconds period, CycleTime& time)
    : period_(period), time_(time) {}

void CycleClock::start() {
    first_ = time_.now();
    scheduled_ = first_;
    deadline_ = first_ + period_.count();
}

CycleStep planCycle(int64_t deadline, int64_t now, int64_t period, int64_t catchUpLimit) {
    CycleStep step;
    // With a 10 ms period and a limit of 100, deadline 30 and now 1525 (in ms) drop 149 periods:
    // wake at 1520, already past, so at once, and 1530 next.
    if (now - deadline >= catchUpLimit * period) {
        // Too far behind to catch up: go on from the last deadline passed, keeping the phase.
        step.dropped = (now - deadline) / period;
        deadline += step.dropped * period;
    }
    step.wakeAt = deadline;
    step.nextDeadline = deadline + period;
    return step;
}

void CycleClock::waitForNextCycle() {
    // Whole periods in the limit, rounded down: 100 for 10 ms. The period must not be zero.
    const int64_t catchUpLimit = std::chrono::nanoseconds(kCatchUpLimit) / period_;
    const CycleStep step = planCycle(deadline_, time_.now(), period_.count(), catchUpLimit);
    time_.sleepUntil(step.wakeAt);
    scheduled_ = step.wakeAt;
    deadline_ = step.nextDeadline;
}

bool requestRealtimeScheduling() {
    sched_param param{};
    param.sched_priority = kPollingPriority;
    const int error = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    static std::once_flag told;
    // Only the first call's outcome is logged; later calls still make the request and return their
    // own result.
    std::call_once(told, [error] {
        if (error == 0) {
            traceToFile(kRealtimeGrantedTrace, kPollingPriority);
        } else {
            char reason[128];
            traceToFile(kRealtimeRefusedTrace, strerror_r(error, reason, sizeof reason));
        }
    });
    return error == 0;
}

bool realtimeSchedulingRefused() {
    int error = 0;
    try {
        std::thread probe([&error] {
            sched_param param{};
            param.sched_priority = kPollingPriority;
            error = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
        });
        // The join orders the probe's write to `error` before the read below.
        probe.join();
    } catch (const std::system_error&) {
        return false;  // no thread to ask with: nothing known, nothing said
    }
    return error != 0;
}

}  // namespace gantrix
