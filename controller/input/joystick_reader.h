#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "controller/input/device_presence.h"
#include "controller/input/joystick_channels.h"

namespace gantrix {

class InputSubsystem;

constexpr uint32_t kHatCentred = 0xFFFFFFFFu;
constexpr uint8_t kButtonDownBit = 0x80;

// One reading of a game controller, in the ranges the joystick device scales from: SDL's axes
// 0 to 15 (0 to 5 are X, Y, Z, X rotation, Y rotation, Z rotation, 6 is slider 0) each
// 0 … 65535 (centre 32768), hats 0 to 3 in hundredths of a degree clockwise from forward
// (kHatCentred when centred), buttons 0 to 99 with bit 7 (0x80) set while pressed. Controls the
// controller lacks read 0 (axes, buttons) or centred (hats); the counts say how many it has.
struct JoystickState {
    std::array<int32_t, joystick_channels::kAxes> axes{};
    std::array<uint32_t, joystick_channels::kHats> hats{kHatCentred, kHatCentred, kHatCentred,
                                                        kHatCentred};
    std::array<uint8_t, joystick_channels::kButtons> buttons{};
    int axisCount = 0;
    int hatCount = 0;
    int buttonCount = 0;

    friend bool operator==(const JoystickState&, const JoystickState&) = default;
};

// What SDL's game-controller database says of the controller a joystick reader has open: the
// pad's name and its controls' own names ("right stick X", "right shoulder") by channel. Empty
// where the database does not know the controller.
struct JoystickControlNames {
    std::string pad;
    std::map<int16_t, std::string> controls;
};

// The names of the controller joystick `index` opened last (its reader publishes them when it
// opens one, countJoysticks for every one attached); empty when none was. Any thread: one lock
// guards the table.
JoystickControlNames joystickControlNames(int index);

// Opens and reads the n-th attached game controller through SDL's joystick API. Index n is the
// n-th controller in SDL's device order at start; a later start enumerates afresh.
//
// Controllers come and go during a session. A controller that is unplugged while open stops
// answering; each read then looks for a controller again and goes on with it once one is there.
// A reader without a controller (none at start, or its own unplugged) takes the first attached
// controller no other joystick reader holds; one whose controller was unplugged prefers the same
// kind (SDL's GUID), the one at its index first, so the controller plugged back in is its own
// again. Readers are polled in index order, so controllers plugged in fill the lowest free
// indices. Exclusive access and foreground-only reading have no counterpart in SDL: every reader
// sees its controller also while another window has the focus.
//
// start, stop and read are called on the polling thread only.
class JoystickReader {
public:
    explicit JoystickReader(int wanted);
    ~JoystickReader();
    JoystickReader(const JoystickReader&) = delete;
    JoystickReader& operator=(const JoystickReader&) = delete;

    // Makes sure the shared input subsystem exists and opens the wanted controller. Returns
    // kDeviceOk, or kDeviceFailure when the subsystem cannot be created or fewer controllers are
    // attached than the index needs (a controller plugged in later is still taken by read).
    int start();
    // Closes the controller and forgets the shared input subsystem. Returns kDeviceOk.
    int stop();
    // Reads the controller's current state. False, with the state untouched, when not started or
    // while no controller is there.
    bool read(JoystickState& state);
    // Whether a controller is open, and its SDL name; `device` is "Joystick <wanted>".
    const DevicePresence& presence() const { return presence_; }

    int wanted;     // the joystick index
    int count = 0;  // controllers passed over during the last enumeration

private:
    struct Opened;
    void open(int index);
    void lose();
    bool pickUp();

    std::shared_ptr<InputSubsystem> subsystem_;  // SDL's joystick subsystem, from start to stop
    std::unique_ptr<Opened> device_;             // the open controller
    bool lostOne_ = false;                       // the last controller was unplugged
    std::array<uint8_t, 16> lostGuid_{};         // its GUID (SDL_JoystickGUID's bytes)
    DevicePresence presence_;
};

// Whether the controller a joystick reader of index `index` would open at start is attached now,
// and its SDL name. For a look between sessions (window thread, while no polling thread runs).
DevicePresence probeJoystick(int index);
// How many controllers are attached now (0 when SDL cannot be asked), publishing the names of
// each (joystickControlNames). Between sessions, as the probe.
int countJoysticks();

}  // namespace gantrix
