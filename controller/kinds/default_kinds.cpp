/*
 * Expands the kind list into one call per line, keeping the list's order.
 */
#include "controller/kinds/default_kinds.h"

namespace gantrix {

std::vector<ControllerKind> defaultControllerKinds() {
#define GANTRIX_DESCRIBE_KIND(name) name##Kind(),
    return {GANTRIX_CONTROLLER_KINDS(GANTRIX_DESCRIBE_KIND)};
#undef GANTRIX_DESCRIBE_KIND
}

}  // namespace gantrix
