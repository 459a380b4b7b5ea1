#include "controller/kinds/default_kinds.h"

namespace gantrix {

std::vector<ControllerKind> defaultControllerKinds() {
    return {nothingKind(), joystickKind(), midiKind(), keyboardKind()};
}

}  // namespace gantrix
