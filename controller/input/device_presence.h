#pragma once

#include <string>

namespace gantrix {

// Whether a device is there: the device ("Joystick 0", "MIDI 0"), its own name as its system
// gives it (SDL's joystick name, the MIDI port's name; the last one known while it is absent) and,
// while it is absent, why. A plain value, copied between threads.
struct DevicePresence {
    std::string device;
    bool present = true;
    std::string name;
    std::string reason;  // empty while present

    friend bool operator==(const DevicePresence&, const DevicePresence&) = default;
};

// What absence says when the device was not there when looked for.
inline constexpr const char* kNotConnected = "not connected";
// What absence says when the device went away while in use.
inline constexpr const char* kUnplugged = "unplugged";

// One line for the user: "Joystick 0: connected (Pad)", "Joystick 0: unplugged (Pad)",
// "MIDI 0: no MIDI input port 0".
inline std::string presenceText(const DevicePresence& presence) {
    std::string text = presence.device + ": ";
    text += presence.present ? std::string("connected") : presence.reason;
    if (!presence.name.empty())
        text += " (" + presence.name + ")";
    return text;
}

}  // namespace gantrix
