/*
 * Keeps one process-wide pacing choice behind a mutex and does the time arithmetic for sending on
 * input. maySend, frameSlot and nextWake hold no state: each works from the PacingPoint it is
 * given, in nanoseconds. frameSlot presumes that maySend has already allowed a datagram at that
 * point.
 */
#include "controller/engine/send_pacing.h"

#include <algorithm>
#include <charconv>
#include <mutex>

namespace gantrix {
namespace {
std::mutex pacingLock;  // guards chosenPacing
SendPacing chosenPacing;
}  // namespace

std::optional<int> parseMaxRate(std::string_view text) {
    int rate = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rate);
    // Trailing text such as "120x" stops the parse before the end and is refused; a number too
    // large for int sets the error.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    if (rate < SendPacing::kLowestMaxRate || rate > SendPacing::kHighestMaxRate)
        return std::nullopt;
    return rate;
}

SendPacing sendPacing() {
    std::lock_guard lock(pacingLock);
    return chosenPacing;
}

void setSendPacing(SendPacing pacing) {
    std::lock_guard lock(pacingLock);
    chosenPacing = pacing;
}

bool maySend(const PacingPoint& point) {
    return !point.lastSent || point.now - *point.lastSent >= point.minInterval;
}

int64_t frameSlot(const PacingPoint& point, bool changeWaiting, std::optional<int64_t> sourceDue) {
    // Due before the previous datagram: a source just added or not started ("at once"), not one
    // that fell behind.
    if (changeWaiting || !sourceDue || !point.lastSent || *sourceDue >= point.now ||
        *sourceDue < *point.lastSent)
        return point.now;
    // With lastSent 100, minInterval 10, now 150 and a source due at 105, the slot is max(110,
    // 105) = 110, not 150.
    return std::min(point.now, std::max(*point.lastSent + point.minInterval, *sourceDue));
}

int64_t nextWake(const PacingPoint& point, bool changeWaiting, bool polledDevices, int64_t lastPoll,
                 std::optional<int64_t> sourceDue, bool justSent) {
    int64_t wake = point.now + std::chrono::nanoseconds(kIdlePollPeriod).count();
    // maySend is false only when lastSent holds a value, so it can be dereferenced here.
    if (changeWaiting && !maySend(point))
        wake = *point.lastSent + point.minInterval;
    else if (changeWaiting)
        wake = point.now;
    if (polledDevices)
        wake = std::min(wake, lastPoll + std::chrono::nanoseconds(kPolledDevicePeriod).count());
    if (sourceDue) {
        // Before the first datagram no interval has to pass, so only the source's due time counts.
        const int64_t mayLeave = point.lastSent ? *point.lastSent + point.minInterval : point.now;
        int64_t due = std::max(*sourceDue, mayLeave);
        if (due <= point.now)
            // Catching up: at once; asked just now and had nothing: one interval on, no spinning.
            due = justSent ? point.now : point.now + point.minInterval;
        wake = std::min(wake, due);
    }
    return wake;
}

}  // namespace gantrix
