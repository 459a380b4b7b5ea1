#pragma once

#include <bitset>
#include <chrono>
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
// another window) must never reach a trace, a log or a learner.
class KeyboardDevice : public InputDevice {
public:
    // One bit per key code: the keys the device reports.
    using ReportedKeys = std::bitset<256>;
    static ReportedKeys everyKey() { return ReportedKeys().set(); }

    explicit KeyboardDevice(int id, ReportedKeys reported = everyKey());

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
    ReportedKeys reported_;
    std::unique_ptr<KeyboardReader> reader_;
    bool firstPoll_ = true;
    bool logPolls_ = true;  // "keyboard polling in action..." for every poll of a session
};

}  // namespace gantrix
