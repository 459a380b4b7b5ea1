#pragma once

#include <array>
#include <atomic>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <memory>

#include "controller/input/input_device.h"
#include "controller/input/keyboard_reader.h"

namespace gantrix {

// Reports presses and releases of the system keyboard's keys as events of type 2, one channel
// per key code (57 the space bar), value 1.0 pressed and 0.0 released. Each poll takes the whole
// key table its reader's follower thread published (no X round trip on the polling thread) and
// reports only the keys whose state changed since the previous poll.
//
// The previous table is shared by all keyboard devices of the program: with two keyboard
// devices, the first one polled reports a change and the second sees none. A device's very first
// poll clears the shared table, so it reports every key that is already down.
//
// A device reports only the keys it is given (those with a row in the controller list): the
// keyboard is read wherever the user types, and a key no row stands for (a password typed into
// another window) must never reach a trace or a log. Only while the user is learning a control
// does it report every key, so that any key can be learned.
class KeyboardDevice : public InputDevice {
public:
    // One bit per key code: the keys the device reports.
    using ReportedKeys = std::bitset<256>;
    static ReportedKeys everyKey() { return ReportedKeys().set(); }

    // The keys the devices of a list report, shared with them so that a key that gets its row
    // while they run (linked or learned) is reported from then on. Changed on the window
    // thread, read on the polling thread: every word is atomic, and a key seen one poll late
    // does no harm.
    class KeySet {
    public:
        void add(int code) {
            if (code < 0 || code > 255)
                return;
            words_[static_cast<size_t>(code) / 64].fetch_or(uint64_t{1} << (code % 64),
                                                            std::memory_order_relaxed);
        }
        // While learning, every key (the one being learned has no row yet).
        void setLearning(bool learning) { learning_.store(learning, std::memory_order_relaxed); }
        bool reports(size_t code) const {
            return learning_.load(std::memory_order_relaxed) ||
                   ((words_[code / 64].load(std::memory_order_relaxed) >> (code % 64)) & 1) != 0;
        }

    private:
        std::array<std::atomic<uint64_t>, 4> words_{};
        std::atomic<bool> learning_{false};
    };

    explicit KeyboardDevice(int id, ReportedKeys reported = everyKey());
    KeyboardDevice(int id, std::shared_ptr<const KeySet> reported);

    int start() override;
    int stop() override;
    int poll(EventList& events) override;
    void setLogging(bool sessionLines) override;
    // The follower thread wakes the polling thread when a key changes.
    bool wakeOnInput(InputWakeup* wakeup) override {
        reader_->wakeOnChange(wakeup);
        return true;
    }

    // Waits until the next poll sees everything the X server did before this call (for callers
    // that press keys themselves, as tests do through XTest). False when not started, the server
    // has gone away, or `patience` ran out.
    bool catchUp(std::chrono::milliseconds patience) { return reader_->catchUp(patience); }

    // The table all keyboard devices compare with (polling thread only).
    static const KeyTable& previousTable();

private:
    int id_;
    std::shared_ptr<const KeySet> reported_;
    std::unique_ptr<KeyboardReader> reader_;
    bool firstPoll_ = true;
    bool logPolls_ = true;  // "keyboard polling in action..." for every poll of a session
};

}  // namespace gantrix
