#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controller/input/device_names.h"
#include "controller/input/input_device.h"

namespace gantrix {

// One row a kind offers in the controller list: its text, the controller's key parts and its
// picture.
struct ControllerRow {
    std::string text;
    int32_t type = 0;     // device type code (InputEvent::type); -1 for "Nothing"
    int32_t id = 0;       // device index
    int32_t channel = 0;  // control of the device
    std::string bitmap;   // picture file in "graphics\joystick\"; empty for none
    int32_t picture = 0;  // which visualisation shows it: 0 the joystick, 1 the MIDI picture
    // One control of a MIDI channel (MidiControl's code); 0 for all of it.
    uint16_t control = 0;

    friend bool operator==(const ControllerRow&, const ControllerRow&) = default;
};

// A kind of controller described as data: the rows it adds to the controller list, in list order,
// and the devices behind them. A kind's rows are offered whether or not its devices are present;
// the devices are made for each show setting and polled while a session runs. Device `index`
// stands behind the kind's rows whose id is `index`.
struct ControllerKind {
    using MakeDevice = std::function<std::unique_ptr<InputDevice>(int index)>;
    using ProbeDevice = std::function<DevicePresence(int index)>;

    std::string name;  // short and stable: "joystick", "midi"; tests replace devices by it
    std::vector<ControllerRow> rows;
    int devices = 0;         // devices of the kind, made with indices 0 .. devices - 1
    std::string buildTrace;  // written to the debug log at every build of the list; empty: none
    MakeDevice makeDevice;   // may be empty when `devices` is 0
    // Looks whether device `index` is there without a device object: on the window thread while
    // no session runs (a session's devices tell it themselves). Empty: never looked at.
    ProbeDevice probe;
    // The probe is cheap enough to repeat every second; otherwise it runs when a setting is
    // prepared and after each session.
    bool probeOften = false;
    // For a kind whose devices are told apart by name (MIDI ports): the devices present when a
    // setting is prepared (at least `devices` of them) and those its stored links name; device n
    // is made for nameOf(n). Null for a kind numbered for good.
    std::shared_ptr<DeviceNames> names;
};

// Replaces the devices of every kind (tests run the real rows over scripted devices): `make` is
// asked for each device with the kind's name and the device's index. The kinds' probes of real
// devices go too (the scripted devices tell their own presence), and scripted devices are
// numbered for good: no system is asked which devices are present.
using DeviceMaker = std::function<std::unique_ptr<InputDevice>(const std::string& kind, int index)>;
inline std::vector<ControllerKind> withDevices(std::vector<ControllerKind> kinds,
                                               const DeviceMaker& make) {
    for (ControllerKind& kind : kinds) {
        kind.makeDevice = [make, name = kind.name](int index) { return make(name, index); };
        kind.probe = nullptr;
        kind.names = nullptr;
    }
    return kinds;
}

}  // namespace gantrix
