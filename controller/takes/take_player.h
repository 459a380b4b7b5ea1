#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "controller/engine/frame_source.h"
#include "controller/takes/take_file.h"

namespace gantrix {

// Who owns an armed part while a take plays under live input (an overdub).
enum class OverdubMode : uint8_t {
    latch,    // the take plays it until live input first moves it; live owns it from then on
    touch,    // live owns it while it moves; then it glides back to the take
    replace,  // the take's part is silent for the whole pass; only live input drives it
};

// A part armed for an overdub, and its mode.
struct PartArm {
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    OverdubMode mode = OverdubMode::latch;
    friend bool operator==(const PartArm&, const PartArm&) = default;
};

// Plays a take into a session's cycles: a frame source (InputManager::addSource). Each recorded
// frame joins the first cycle whose time from the start of playback has reached the frame's time,
// so on the 10 ms grid every frame leaves in the cycle it was recorded in and, with the same
// records at full precision, as the same datagram; a session that sends on input wakes at each
// frame's time (nextDueAt), so the frame leaves then, as it was sent live. Starting inside the take
// first sends each part's last value before that point (a chase), so the puppets take the right
// pose.
//
// Live input over the take (an overdub): without arms, live input latches every part it
// touches; with arms, an armed part follows its mode and an unarmed one keeps playing the take
// (a live reading still wins its cycle, as for any source).
//
// Threads: configured on the window (or main) thread before it is added to a session; then
// addRecords on the polling thread only. finished() and position() are atomics for any thread.
class TakePlayer : public FrameSource {
public:
    // How long a touched part takes to glide back to the take, by default.
    static constexpr int64_t kDefaultGlideMicros = 1'000'000;
    // How long live input must rest before a touched part starts gliding back.
    static constexpr int64_t kTouchRestMicros = 100'000;

    explicit TakePlayer(Take take);

    // Before the session: where in the take playback starts (microseconds, 0: its start).
    void startAt(int64_t micros);
    // Before the session: the armed parts (none: live latches what it touches) and the glide
    // time of touch mode.
    void setArms(const std::vector<PartArm>& arms, int64_t glideMicros = kDefaultGlideMicros);

    // Polling thread.
    void addRecords(Frame& frame) override;
    // Polling thread: at once before playback starts; then the next recorded frame's time, or
    // the next step of a touched part resting or gliding back; none once finished.
    std::optional<int64_t> nextDueAt() const override;

    // Polling thread: whether playback has started, and the cycle-clock time its take's start
    // stands for (a recorder of the same session lines its take up with it).
    bool started() const { return started_; }
    int64_t originNs() const { return originNs_; }

    // Every frame played and every glide ended.
    bool finished() const { return finished_.load(std::memory_order_acquire); }
    // Where playback stands in the take (microseconds).
    int64_t position() const { return position_.load(std::memory_order_relaxed); }
    const Take& take() const { return take_; }

private:
    struct PartState {
        int32_t a = 0, b = 0, c = 0;
        bool armed = false;
        OverdubMode mode = OverdubMode::latch;
        bool hasTakeValue = false;
        double takeValue = 0.0;
        bool liveOwns = false;  // latched, or touched and not yet resting
        bool gliding = false;
        double liveValue = 0.0;  // the last live reading (touch)
        int64_t lastLiveNs = 0;
        int64_t glideStartNs = 0;
    };

    PartState* find(int32_t a, int32_t b, int32_t c);
    void noteLive(PartState& part, double value, int64_t now);
    // Updates the part's record among records[from, to), or appends one.
    static void put(Batch& records, size_t from, size_t to, const PartState& part, double value);
    bool plays(const PartState& part) const;

    Take take_;
    std::vector<PartState> parts_;  // sorted by target; made before the session
    bool armsGiven_ = false;
    int64_t glideNs_ = kDefaultGlideMicros * 1000;
    int64_t startMicros_ = 0;

    // Polling thread.
    bool started_ = false;
    int64_t originNs_ = 0;  // the time playback's start stands for
    size_t next_ = 0;       // the next frame to play

    std::atomic<bool> finished_{false};
    std::atomic<int64_t> position_{0};
};

// The text of a mode as the setting stores it ("latch", "touch", "replace"), and back.
const char* overdubModeText(OverdubMode mode);
bool readOverdubMode(std::string_view text, OverdubMode& mode);

}  // namespace gantrix
