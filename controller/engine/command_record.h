#pragma once

#include <cstdint>
#include <vector>

namespace gantrix {

// One translated reading: the target's three numbers, sign-extended, and the controller's value.
struct CommandRecord {
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    double value = 0.0;

    friend bool operator==(const CommandRecord&, const CommandRecord&) = default;
};

// The records of one polling cycle, in the order the polling thread produced them.
using Batch = std::vector<CommandRecord>;

}  // namespace gantrix
