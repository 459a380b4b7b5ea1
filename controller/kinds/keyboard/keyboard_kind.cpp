#include "controller/input/input_event.h"
#include "controller/input/keyboard_device.h"
#include "controller/kinds/default_kinds.h"

namespace gantrix {

namespace {
constexpr int kKeyboard = 0;
constexpr int kSpaceBarChannel = 57;  // scan code of the space bar
}  // namespace

// The space bar of the X11 keyboard.
ControllerKind keyboardKind() {
    ControllerKind kind;
    kind.name = "keyboard";
    kind.type = kKeyboardDevice;
    kind.rows.push_back({"Key - Space", kKeyboardDevice, kKeyboard, kSpaceBarChannel, "", 0});
    kind.buildTrace = "Adding keyboard device";
    kind.devices = 1;
    // The device reports the keys of the kind's rows and no other.
    KeyboardDevice::ReportedKeys keys;
    for (const ControllerRow& row : kind.rows) keys.set(static_cast<std::size_t>(row.channel));
    kind.makeDevice = [keys](int index) { return std::make_unique<KeyboardDevice>(index, keys); };
    kind.moved = [](const InputEvent& event, float) { return event.value != 0.0f; };  // pressed
    kind.scale = {1.0f, true};  // a key reads 0 or 1
    return kind;
}

}  // namespace gantrix
