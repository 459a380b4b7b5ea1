#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace gantrix {

// One reading of a game controller, in the ranges the joystick device scales from: the six axes
// X, Y, Z, X rotation, Y rotation, Z rotation and slider 0 each 0 … 65535 (centre 32768), hat 0
// in hundredths of a degree clockwise from forward (kHatCentred when centred), buttons 0 to 8
// with bit 7 (0x80) set while pressed. Controls the controller lacks read 0 (axes, slider,
// buttons) or centred (hat).
struct JoystickState {
    std::array<int32_t, 6> axes{};
    int32_t slider = 0;
    uint32_t hat = 0xFFFFFFFFu;
    std::array<uint8_t, 9> buttons{};

    friend bool operator==(const JoystickState&, const JoystickState&) = default;
};

constexpr uint32_t kHatCentred = 0xFFFFFFFFu;
constexpr uint8_t kButtonDownBit = 0x80;

// Opens and reads the n-th attached game controller through SDL's joystick API. Index n is the
// n-th controller in SDL's device order at start; a later start enumerates afresh.
//
// A controller that is unplugged while open stops answering; each read then looks for it again
// (the same kind of controller, by SDL's GUID, not held by another joystick reader) and goes on
// with it once it is back. Exclusive access and foreground-only reading have no counterpart in
// SDL: every reader sees its controller also while another window has the focus.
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
    // attached than the index needs.
    int start();
    // Closes the controller and forgets the shared input subsystem. Returns kDeviceOk.
    int stop();
    // Reads the controller's current state. False, with the state untouched, when not started or
    // while the controller is unplugged.
    bool read(JoystickState& state);

    int wanted;     // the joystick index
    int count = 0;  // controllers passed over during the last enumeration

private:
    struct Opened;
    bool reopenLost();

    std::unique_ptr<Opened> device;  // the open controller while started
};

}  // namespace gantrix
