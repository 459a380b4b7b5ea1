#pragma once

#include <vector>

#include "controller/input/controller_kind.h"

namespace gantrix {

// The kinds of controller the program offers, in the order of their rows in the controller list
// and of their devices in the polling cycle. A new kind lives in a folder of its own here and is
// added to this list with one line (default_kinds.cpp).
std::vector<ControllerKind> defaultControllerKinds();

// Each kind's description, defined in its folder.
ControllerKind nothingKind();
ControllerKind joystickKind();
ControllerKind midiKind();
ControllerKind keyboardKind();

}  // namespace gantrix
