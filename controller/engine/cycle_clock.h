#pragma once

#include <chrono>
#include <cstdint>

namespace gantrix {

class PollWakeup;

// One step of the clock, worked out from the current deadline and the time now (nanoseconds of
// the monotonic clock): when to wake up (at once when the deadline has passed), the deadline after
// that one, and how many deadlines were dropped because the loop fell `catchUpLimit` periods or
// more behind.
struct CycleStep {
    int64_t wakeAt = 0;
    int64_t nextDeadline = 0;
    int64_t dropped = 0;
};
CycleStep planCycle(int64_t deadline, int64_t now, int64_t period, int64_t catchUpLimit);

// Where a cycle clock reads the time and sleeps: nanoseconds of one steady clock. The real one is
// CLOCK_MONOTONIC with clock_nanosleep; tests give a clock of their own to make cycles late.
class CycleTime {
public:
    virtual ~CycleTime() = default;
    virtual int64_t now() = 0;
    // Returns once `deadline` has passed (at once when it has).
    virtual void sleepUntil(int64_t deadline) = 0;
    // Returns once `deadline` has passed or `wakeup` is woken, whichever comes first; true when
    // woken (the wake is taken). The real one waits on the wake-up's descriptor (ppoll).
    virtual bool sleepUntilWoken(int64_t deadline, PollWakeup& wakeup);
};

// CLOCK_MONOTONIC, slept on with absolute deadlines (a signal does not cut the sleep short).
CycleTime& monotonicCycleTime();

// Paces a periodic loop on absolute deadlines of its CycleTime: each deadline is the previous one
// plus one period, so a late cycle does not shift the ones after it and the mean period stays
// the period. Cycles that fell behind run at once until the loop is back on time; only after a
// stall of a whole second or more (a suspended machine) are the missed deadlines dropped, keeping
// the phase, instead of running that many cycles back to back.
class CycleClock {
public:
    static constexpr std::chrono::seconds kCatchUpLimit{1};

    explicit CycleClock(std::chrono::nanoseconds period, CycleTime& time = monotonicCycleTime());

    // The first cycle is scheduled now and runs at once; the next deadline is one period on.
    void start();
    // Sleeps until the next deadline; that deadline becomes the current cycle's scheduled time.
    void waitForNextCycle();

    // The deadline of the cycle running now (its scheduled time, however late it woke).
    int64_t scheduled() const { return scheduled_; }
    // The first cycle's scheduled time since start().
    int64_t firstScheduled() const { return first_; }
    std::chrono::nanoseconds period() const { return period_; }

private:
    std::chrono::nanoseconds period_;
    CycleTime& time_;
    int64_t first_ = 0;
    int64_t scheduled_ = 0;
    int64_t deadline_ = 0;  // the next cycle's
};

// The polling thread's scheduling: asks for first-in-first-out real-time scheduling for the
// calling thread. When the system refuses (no rights, no real-time budget) the thread keeps the
// ordinary scheduling. The outcome is written to the debug log once per process.
// Returns whether real-time scheduling was granted.
bool requestRealtimeScheduling();

// Whether the system refuses the polling thread's real-time scheduling now: a thread of its own
// asks for it as the polling thread does, and ends. Without it the polling thread and the JACK
// client are late under load, and JACK drops their MIDI, so a session's start says so
// (kRealtimeRefusedNotice) where the user looks.
bool realtimeSchedulingRefused();

inline constexpr const char* kRealtimeRefusedNotice =
    "Real-time scheduling refused: MIDI may be lost under load; add your user to the 'audio' "
    "group";

// The debug-log line of that outcome, as written.
inline constexpr const char* kRealtimeGrantedTrace =
    "Polling thread: real-time scheduling (SCHED_FIFO, priority %d)";
inline constexpr const char* kRealtimeRefusedTrace =
    "Polling thread: real-time scheduling refused (%s), ordinary scheduling";

}  // namespace gantrix
