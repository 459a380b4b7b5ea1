#pragma once

#include <vector>

#include "controller/input/controller_kind.h"

namespace gantrix {

// The kinds of controller the program offers, one line each, in the order of their rows in the
// controller list and of their devices in the polling cycle. A kind lives in a folder of its own
// here (picked up by the folder's CMake) that defines <name>Kind(); adding the line below is its
// only registration.
// clang-format off
#define GANTRIX_CONTROLLER_KINDS(KIND) \
    KIND(nothing) \
    KIND(joystick) \
    KIND(midi) \
    KIND(keyboard) \
    KIND(osc) \
    /* one line per kind, above this one */
// clang-format on

#define GANTRIX_DECLARE_KIND(name) ControllerKind name##Kind();
GANTRIX_CONTROLLER_KINDS(GANTRIX_DECLARE_KIND)
#undef GANTRIX_DECLARE_KIND

// Every kind of the list above, described.
std::vector<ControllerKind> defaultControllerKinds();

}  // namespace gantrix
