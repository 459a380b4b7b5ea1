#include "controller/input/input_event.h"
#include "controller/input/keyboard_device.h"
#include "controller/kinds/default_kinds.h"
#include "controller/kinds/keyboard/key_names.h"

namespace gantrix {

namespace {
constexpr int kKeyboard = 0;
constexpr int kSpaceBarChannel = 57;  // scan code of the space bar
}  // namespace

// The space bar of the X11 keyboard, and a row for each other key once it is learned or linked
// ("Key - A"), after it.
ControllerKind keyboardKind() {
    ControllerKind kind;
    kind.name = "keyboard";
    kind.type = kKeyboardDevice;
    kind.rows.push_back({"Key - Space", kKeyboardDevice, kKeyboard, kSpaceBarChannel, "", 0});
    kind.buildTrace = "Adding keyboard device";
    kind.devices = 1;
    // The devices report the keys of the kind's rows and no other; a key that gets its row
    // later is reported from then on, by the devices already made too.
    auto keys = std::make_shared<KeyboardDevice::KeySet>();
    for (const ControllerRow& row : kind.rows) keys->add(row.channel);
    kind.makeDevice = [keys](int index) {
        return std::make_unique<KeyboardDevice>(
            index, std::shared_ptr<const KeyboardDevice::KeySet>(keys));
    };
    kind.rowFor = [keys](int32_t id, int32_t code, uint16_t) -> std::optional<ControllerRow> {
        if (id != kKeyboard || code < 0 || code > 255)
            return std::nullopt;
        keys->add(code);
        return ControllerRow{"Key - " + keyName(code), kKeyboardDevice, kKeyboard, code, "", 0};
    };
    kind.learning = [keys](bool learning) { keys->setLearning(learning); };
    kind.moved = [](const InputEvent& event, float) { return event.value != 0.0f; };  // pressed
    kind.scale = {1.0f, true};  // a key reads 0 or 1
    return kind;
}

}  // namespace gantrix
