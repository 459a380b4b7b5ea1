#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <string>

#include "controller/input/input_event.h"
#include "controller/input/joystick_channels.h"
#include "controller/input/joystick_device.h"
#include "controller/input/joystick_reader.h"
#include "controller/kinds/default_kinds.h"

namespace gantrix {

namespace {

constexpr int kJoysticks = 3;
constexpr int kButtons = 8;
constexpr int kFirstButtonChannel = 20;
// How far from its rest an axis, hat or slider must move to be learned: a quarter of its range
// (-100 .. 100), so that a stick touched in passing is not taken.
constexpr float kLearnMove = 50.0f;

// The six rows of a joystick after its eight buttons. The hat rows carry the pictures as they
// have always been paired: "Hat X" shows the hat-y picture and "Hat Y" the hat-x picture.
struct AxisRow {
    const char* name;
    int32_t channel;
    const char* bitmap;
};
constexpr AxisRow kAxisRows[] = {
    {"X Axis", 0, "joy-x-axis.bmp"},   {"Y Axis", 1, "joy-y-axis.bmp"},
    {"Z Rotate", 5, "joy-z-axis.bmp"}, {"Hat X", 6, "joy-hy-axis.bmp"},
    {"Hat Y", 7, "joy-hx-axis.bmp"},   {"Slider 0", 10, "joy-slider.bmp"},
};

constexpr int kNoPicture = 2;

// A row's text for a control without a fixed row: the generic name, then the control's own
// where SDL's game-controller database knows the pad ("Joystick 0, Axis 3 (right stick X)").
// The fixed rows' controls of joysticks 3 and up read as joystick 0's do.
std::optional<ControllerRow> rowOfControl(int32_t id, int32_t channel, uint16_t control) {
    using joystick_channels::Control;
    const auto found = joystick_channels::controlOf(channel);
    if (control != 0 || !found || id < 0 || id >= DeviceNames::kMaxDevices)
        return std::nullopt;
    std::string text = "Joystick " + std::to_string(id) + ", ";
    std::string bitmap;
    const auto fixed = std::find_if(std::begin(kAxisRows), std::end(kAxisRows),
                                    [&](const AxisRow& row) { return row.channel == channel; });
    if (fixed != std::end(kAxisRows)) {
        text += fixed->name;
        bitmap = fixed->bitmap;
    } else if (found->kind == Control::Kind::axis) {
        text += "Axis " + std::to_string(found->index);
    } else if (found->kind == Control::Kind::button) {
        const int n = found->index + 1;  // counted from 1, as the fixed rows are
        text += "Button " + std::to_string(n);
        if (n <= kButtons)
            bitmap = "joy-but-" + std::to_string(n) + ".bmp";
    } else {
        text += "Hat " + std::to_string(found->index) +
                (found->kind == Control::Kind::hatX ? " X" : " Y");
    }
    const JoystickControlNames names = joystickControlNames(id);
    const auto named = names.controls.find(static_cast<int16_t>(channel));
    if (named != names.controls.end())
        text += " (" + named->second + ")";
    return ControllerRow{text,    kJoystickDevice, id,
                         channel, bitmap,          bitmap.empty() ? kNoPicture : 0};
}

}  // namespace

// Three SDL game controllers, fourteen rows each: eight buttons, then the axes. Every other
// control, and every controller beyond the third, gets its row when it is seen, learned or named
// by a stored link.
ControllerKind joystickKind() {
    ControllerKind kind;
    kind.name = "joystick";
    kind.type = kJoystickDevice;
    for (int index = 0; index < kJoysticks; ++index) {
        const std::string prefix = "Joystick " + std::to_string(index) + ", ";
        for (int n = 1; n <= kButtons; ++n) {
            kind.rows.push_back({prefix + "Button " + std::to_string(n), kJoystickDevice, index,
                                 kFirstButtonChannel - 1 + n,
                                 "joy-but-" + std::to_string(n) + ".bmp", 0});
        }
        for (const AxisRow& row : kAxisRows) {
            kind.rows.push_back(
                {prefix + row.name, kJoystickDevice, index, row.channel, row.bitmap, 0});
        }
    }
    kind.devices = kJoysticks;
    kind.makeDevice = [](int index) { return std::make_unique<JoystickDevice>(index); };
    kind.probe = probeJoystick;
    kind.probeOften = true;
    kind.countPresent = countJoysticks;
    kind.rowFor = rowOfControl;
    kind.rowsForSeen = true;  // a look at SDL's list of controllers, as every poll makes
    // A button is learned when pressed; an axis when it has moved far from where it rested.
    kind.moved = [](const InputEvent& event, float rest) {
        if (event.channel >= JoystickDevice::kFirstButtonChannel)
            return event.value != 0.0f;
        return std::fabs(event.value - rest) >= kLearnMove;
    };
    return kind;
}

}  // namespace gantrix
