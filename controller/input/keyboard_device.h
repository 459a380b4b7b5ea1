#pragma once

#include <memory>

#include "controller/input/input_device.h"
#include "controller/input/keyboard_reader.h"

namespace gantrix {

// Reports presses and releases of the system keyboard's keys as events of type 2, one channel
// per key code (57 the space bar), value 1.0 pressed and 0.0 released. Each poll reads the whole
// key table and reports only the keys whose state changed since the previous poll.
//
// The previous table is shared by all keyboard devices of the program: with two keyboard
// devices, the first one polled reports a change and the second sees none. A device's very first
// poll clears the shared table, so it reports every key that is already down.
class KeyboardDevice : public InputDevice {
public:
    explicit KeyboardDevice(int id);

    int start() override;
    int stop() override;
    int poll(EventList& events) override;
    void setLogging(bool sessionLines) override;

    // The table all keyboard devices compare with (polling thread only).
    static const KeyTable& previousTable();

private:
    int id;
    std::unique_ptr<KeyboardReader> reader;
    bool firstPoll = true;
    bool logPolls = true;  // "keyboard polling in action..." for every poll of a session
};

}  // namespace gantrix
