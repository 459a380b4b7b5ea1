#include "controller/engine/cycle_clock.h"

#include <pthread.h>
#include <sched.h>
#include <string.h>
#include <time.h>

#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>

#include "controller/diag/trace.h"

namespace gantrix {

namespace {

constexpr int64_t kNanosPerSecond = 1'000'000'000;
// Well above ordinary threads, well below the kernel's own real-time threads (50) and audio
// servers, which must keep winning.
constexpr int kPollingPriority = 10;

int64_t monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * kNanosPerSecond + now.tv_nsec;
}

}  // namespace

CycleClock::CycleClock(std::chrono::nanoseconds period) : period_(period) {}

void CycleClock::start() {
    deadline_ = monotonicNow() + period_.count();
}

CycleStep planCycle(int64_t deadline, int64_t now, int64_t period, int64_t catchUpLimit) {
    CycleStep step;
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
    const int64_t catchUpLimit = std::chrono::nanoseconds(kCatchUpLimit) / period_;
    const CycleStep step = planCycle(deadline_, monotonicNow(), period_.count(), catchUpLimit);
    missed_ += step.dropped;
    const timespec until{static_cast<time_t>(step.wakeAt / kNanosPerSecond),
                         static_cast<long>(step.wakeAt % kNanosPerSecond)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
    deadline_ = step.nextDeadline;
}

bool requestRealtimeScheduling() {
    sched_param param{};
    param.sched_priority = kPollingPriority;
    const int error = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    static std::once_flag told;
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
        probe.join();
    } catch (const std::system_error&) {
        return false;  // no thread to ask with: nothing known, nothing said
    }
    return error != 0;
}

}  // namespace gantrix
