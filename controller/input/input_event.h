#pragma once

#include <cstdint>
#include <vector>

namespace gantrix {

// Device type codes carried in InputEvent::type and in the InputKey packing.
enum DeviceType : int32_t {
    kNoController = -1,  // only the controller list's "Nothing" entry
    kMidiDevice = 0,
    kJoystickDevice = 1,
    kKeyboardDevice = 2,
    kOscDevice = 3,
};

// One reading of one controller: which device type, which device of that type, which of its
// controls, and the reading scaled by the device. A MIDI reading also says which control of the
// channel sent it (MidiControl's code) and that control's own value, which differs from `value`
// only for pitch bend (all fourteen bits instead of the upper seven). A plain value, copied
// between threads.
struct InputEvent {
    int32_t type = 0;
    int16_t id = 0;
    int16_t channel = 0;
    float value = 0.0f;
    uint16_t control = 0;       // 0: no control of its own (the whole channel)
    float controlValue = 0.0f;  // what a link to `control` receives
    // Only a link to `control` takes it: a 14-bit pair's value, whose halves' own events already
    // gave the channel its reading.
    bool controlOnly = false;

    friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

// The events one polling cycle gathers from every device, in poll order.
using EventList = std::vector<InputEvent>;

}  // namespace gantrix
