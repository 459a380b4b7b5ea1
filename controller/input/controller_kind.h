#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controller/input/device_names.h"
#include "controller/input/input_device.h"
#include "controller/input/input_event.h"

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

// What a settings file stores of a link beyond the six numbers every map has, as far as a kind
// gives it meaning: the control of the device's channel (the InputKey's control code) and the
// stored name of its device.
struct StoredControl {
    uint16_t control = 0;  // 0: the whole channel
    std::string device;    // empty: none
};

// One optional attribute of a kind's links in a settings file ("map" element), written after the
// six numbers and before the shaping, in the order of the kind's list. The settings reader knows
// no kind: it asks the kind of each map's type.
struct LinkAttribute {
    std::string name;  // "control", "port"
    // The attribute's text for a link; empty: not written.
    std::function<std::string(const StoredControl&)> write;
    // Takes the attribute's text into the link and returns null; a text it cannot read leaves the
    // link as it was (kept, as a reader that does not know the attribute would keep it) and
    // returns why, for the user: "is not a MIDI control".
    std::function<const char*(std::string_view text, StoredControl&)> read;
};

// How the window's live meter shows a reading of the kind's controls: `full` is a full meter,
// drawn from the left edge (a key: 0 or 1) or from the middle (-full to full).
struct ReadingScale {
    float full = 100.0f;
    bool fromLeft = false;
};

// A kind of controller described as data: its type code, the rows it adds to the controller list
// (in list order, each with its picture), the devices behind them, what learning takes as one of
// its controls moving, how a row is named for a control of its devices that has no fixed row, and
// the optional attributes its links carry in a settings file. A kind's rows are offered whether
// or not its devices are present; the devices are made for each show setting and polled while a
// session runs. Device `index` stands behind the kind's rows whose id is `index`.
struct ControllerKind {
    using MakeDevice = std::function<std::unique_ptr<InputDevice>(int index)>;
    using ProbeDevice = std::function<DevicePresence(int index)>;
    // Whether `event` is one of the kind's controls moving, given where it rested when learning
    // began (0 when unknown). Called on the polling thread.
    using Moved = std::function<bool(const InputEvent& event, float rest)>;
    // The control a learned `found` becomes when `moved`, of the same channel, moves too (the
    // other half of a MIDI 14-bit pair); 0 when it stays. Called on the polling thread.
    using Finer = std::function<uint16_t(uint16_t found, uint16_t moved)>;
    // The row for a control of device `id`, channel `channel` (and `control`, its code) that the
    // list has no row for; nothing when the kind offers none.
    using RowFor =
        std::function<std::optional<ControllerRow>(int32_t id, int32_t channel, uint16_t control)>;

    std::string name;  // short and stable: "joystick", "midi"; tests replace devices by it
    int32_t type = 0;  // InputEvent::type of its devices' readings and of its rows
    std::vector<ControllerRow> rows;
    int devices = 0;         // devices of the kind, made with indices 0 .. devices - 1
    std::string buildTrace;  // written to the debug log at every build of the list; empty: none
    MakeDevice makeDevice;   // may be empty when `devices` is 0
    // Looks whether device `index` is there without a device object: on the window thread while
    // no session runs (a session's devices tell it themselves). Empty: never looked at.
    ProbeDevice probe;
    // For a kind numbered for good whose devices come and go (joysticks): how many are there
    // now. Beyond the first `devices`, a device is made for each one present when a setting is
    // prepared or a session starts, and at a start for each one a link names. Empty: `devices`
    // only.
    std::function<int()> countPresent;
    // The probe is cheap enough to repeat every second; otherwise it runs when a setting is
    // prepared and after each session.
    bool probeOften = false;
    // For a kind whose devices are told apart by name (MIDI ports): the devices present when a
    // setting is prepared (at least `devices` of them) and those its stored links name; device n
    // is made for nameOf(n). Null for a kind numbered for good.
    std::shared_ptr<DeviceNames> names;

    // Learning. Empty: none of its controls can be learned.
    Moved moved;
    // Whether a learned link keeps the control its event names (a MIDI control change rather
    // than its whole channel); otherwise the link is to the channel.
    bool learnsControl = false;
    // Empty: a learned control stays as first found.
    Finer finer;
    // Rows added on demand (a control learned, or named by a stored link). Empty: none.
    RowFor rowFor;
    // Told when learning begins (true) and ends (false), on the window thread; for a kind whose
    // devices hide controls without a row (the keyboard), which must show them meanwhile.
    std::function<void(bool learning)> learning;
    // Whether each control of the kind that gives a reading while the list shows readings gets
    // its row too (OSC: the addresses are not known before they arrive; joysticks: the controls
    // a pad has beyond the fixed rows).
    bool rowsForSeen = false;
    ReadingScale scale;
    std::vector<LinkAttribute> linkAttributes;
};

// The kind whose type code is `type` (compared as the byte an InputKey keeps, so "Nothing"'s -1
// matches 255); null when none is.
inline const ControllerKind* kindOfType(const std::vector<ControllerKind>& kinds, int64_t type) {
    for (const ControllerKind& kind : kinds) {
        if (static_cast<uint8_t>(kind.type) == static_cast<uint8_t>(type))
            return &kind;
    }
    return nullptr;
}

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
        kind.countPresent = nullptr;
    }
    return kinds;
}

}  // namespace gantrix
