#pragma once

#include <cstdint>

namespace gantrix {

// Status codes the devices' start and stop return. The input manager ignores them; they keep the
// values the controller's devices have always returned, so logs and tests can name them.
constexpr int kDeviceOk = 0;
// The generic failure code E_FAIL, e.g. a joystick index with no attached game controller.
constexpr int kDeviceFailure = static_cast<int32_t>(0x80004005u);
// What a keyboard start returns once the keyboard can be read.
constexpr int kKeyboardReady = 1;

}  // namespace gantrix
