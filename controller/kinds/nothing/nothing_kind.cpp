#include "controller/input/input_event.h"
#include "controller/kinds/default_kinds.h"

namespace gantrix {

// The first row: choosing it releases a part. No device stands behind it.
ControllerKind nothingKind() {
    ControllerKind kind;
    kind.name = "nothing";
    kind.type = kNoController;
    kind.rows.push_back({"Nothing", kNoController, 0, 0, "joy-but-0.bmp", 0});
    return kind;
}

}  // namespace gantrix
