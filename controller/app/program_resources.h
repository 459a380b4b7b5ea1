#pragma once

namespace gantrix {

// Registers the program's resource pictures (":/graphics/..."). They live in a static library,
// whose registration the linker would otherwise drop; safe to call any number of times.
void initProgramResources();

}  // namespace gantrix
