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
    kind.rows.push_back({"Key - Space", kKeyboardDevice, kKeyboard, kSpaceBarChannel, "", 0});
    kind.buildTrace = "Adding keyboard device";
    kind.devices = 1;
    kind.makeDevice = [](int index) { return std::make_unique<KeyboardDevice>(index); };
    return kind;
}

}  // namespace gantrix
