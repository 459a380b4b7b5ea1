#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace gantrix {

// How the polling thread paces what it sends. By default it sends a change as soon as it
// arrives, provided the minimum interval (one over the maximum rate) has passed since the
// previous datagram, otherwise at the earliest moment it has; with `fixedCycle` it polls every
// 10 ms on absolute deadlines and sends what each cycle found, as the program always did.
struct SendPacing {
    static constexpr int kDefaultMaxRate = 100;  // datagrams a second: the renderer's own rate
    static constexpr int kLowestMaxRate = 1;
    static constexpr int kHighestMaxRate = 1000;

    bool fixedCycle = false;
    int maxRate = kDefaultMaxRate;

    std::chrono::nanoseconds minInterval() const {
        return std::chrono::nanoseconds(std::chrono::seconds(1)) / maxRate;
    }
    friend bool operator==(const SendPacing&, const SendPacing&) = default;
};

// A maximum rate as given on the command line or in the window: a whole number of datagrams a
// second from kLowestMaxRate to kHighestMaxRate; none otherwise.
std::optional<int> parseMaxRate(std::string_view text);

// The pacing the next sessions use: the command line's or the window's choice (any thread; read
// by the polling thread when a session starts).
SendPacing sendPacing();
void setSendPacing(SendPacing pacing);

// The polled devices' period (SDL's joysticks: it tells of them only when asked) and the longest
// the polling thread waits without input (frame sources, presence and removals are seen then).
inline constexpr std::chrono::milliseconds kPolledDevicePeriod{1};
inline constexpr std::chrono::milliseconds kIdlePollPeriod{10};

// Nanoseconds of the cycle time, for one step of sending on input.
struct PacingPoint {
    int64_t now = 0;
    // The time the previous datagram stood for (see frameSlot); none before the first one of the
    // session.
    std::optional<int64_t> lastSent;
    int64_t minInterval = 0;
};

// Whether a datagram may leave now: the first one, or the minimum interval has passed.
bool maySend(const PacingPoint& point);

// The time a datagram that may leave now stands for: now, or, when only a frame source that has
// fallen behind has something (a take after a stall), the first slot after the previous
// datagram's at which the source was due. Late played frames then leave back to back, one
// recorded frame each, until the take is on time again, as the fixed cycle catches up after a
// late cycle; merged into one datagram they would not replay as recorded.
int64_t frameSlot(const PacingPoint& point, bool changeWaiting, std::optional<int64_t> sourceDue);

// When the polling thread wakes next unless input wakes it first: at the end of the interval for
// a change that waits to be sent, else after the idle period; never later than the polled
// devices' next poll when there are any (`lastPoll`: when they were polled), nor than the frame
// sources' next records (`sourceDue`, see FrameSource::nextDueAt) may leave. Sources that are
// still due after a datagram just left (`justSent`: catching up) are asked again as soon as the
// next slot allows; sources that were asked and had nothing are asked again one interval on, so
// the thread never spins.
int64_t nextWake(const PacingPoint& point, bool changeWaiting, bool polledDevices, int64_t lastPoll,
                 std::optional<int64_t> sourceDue = std::nullopt, bool justSent = false);

}  // namespace gantrix
