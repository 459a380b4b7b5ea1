#pragma once

// A game controller made by SDL's virtual joystick driver, for tests: the devices read it through
// the same SDL calls as a controller on a USB port, and a test plugs it in and out during a
// session. Header-only; the test keeps SDL's joystick subsystem up itself (an InputSubsystem).

#include <SDL.h>

namespace gantrix::testing {

class VirtualJoystick {
public:
    explicit VirtualJoystick(int axes = 7, int buttons = 10, int hats = 1)
        : VirtualJoystick("Virtual Joystick", 0, axes, buttons, hats) {}
    // A controller with a name and product id of its own (the product makes its kind, its GUID).
    VirtualJoystick(const char* name, Uint16 product, int axes = 7, int buttons = 10,
                    int hats = 1) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = static_cast<Uint16>(axes);
        desc.nbuttons = static_cast<Uint16>(buttons);
        desc.nhats = static_cast<Uint16>(hats);
        desc.vendor_id = 0x1209;  // the pid.codes vendor of open hardware
        desc.product_id = product;
        desc.name = name;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index < 0)
            return;
        joystick_ = SDL_JoystickOpen(index);
        if (joystick_ != nullptr)
            instance_ = SDL_JoystickInstanceID(joystick_);
    }
    ~VirtualJoystick() { unplug(); }
    VirtualJoystick(const VirtualJoystick&) = delete;
    VirtualJoystick& operator=(const VirtualJoystick&) = delete;

    bool ready() const { return joystick_ != nullptr; }

    // Values take effect at the reader's next SDL update, as a real controller's would.
    void setAxis(int axis, Sint16 value) { SDL_JoystickSetVirtualAxis(joystick_, axis, value); }
    void setButton(int button, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, button, down ? SDL_PRESSED : SDL_RELEASED);
    }
    void setHat(Uint8 bits, int hat = 0) { SDL_JoystickSetVirtualHat(joystick_, hat, bits); }

    void unplug() {
        if (joystick_ == nullptr)
            return;
        for (int index = 0; index < SDL_NumJoysticks(); ++index) {
            if (SDL_JoystickGetDeviceInstanceID(index) == instance_) {
                SDL_JoystickDetachVirtual(index);
                break;
            }
        }
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
    }

private:
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID instance_ = -1;
};

}  // namespace gantrix::testing
