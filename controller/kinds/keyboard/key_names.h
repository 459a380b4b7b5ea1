#pragma once

#include <cstdint>
#include <string>

namespace gantrix {

// The name a key's row carries, from its key code (the keyboard device's channel: the Linux
// input key code, 57 the space bar): "A", "Left Ctrl", "F5". A code without a name of its own
// is named by its number: "Code 183".
std::string keyName(int32_t code);

}  // namespace gantrix
