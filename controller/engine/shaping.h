#pragma once

#include <type_traits>

namespace gantrix {

// How one link reshapes a controller's value (-100 to 100) before it is sent: invert it, send the
// centre for readings near the centre (the dead zone, a share of the range, so 0.08 covers -8 to
// 8), bend it with an exponent (1 = straight) and map -100..100 onto the output range min..max. The
// defaults leave every value exactly as it is, so a link without shaping sends what it always did.
// A plain value: it travels with the mapping-table entry to the polling thread.
struct Shaping {
    static constexpr float kLowest = -100.0f;
    static constexpr float kHighest = 100.0f;

    bool invert = false;
    float deadzone = 0.0f;  // 0 to just below 1
    float min = kLowest;    // sent for -100 (after inversion)
    float max = kHighest;   // sent for 100
    float curve = 1.0f;     // exponent on the distance from the centre; above 0

    bool isIdentity() const { return *this == Shaping{}; }
    friend bool operator==(const Shaping&, const Shaping&) = default;
};
static_assert(std::is_trivially_copyable_v<Shaping>);

// The value sent for a controller reading `value`: exactly `value` for the identity shaping;
// otherwise the reading is first held to -100..100.
double shapeValue(const Shaping& shaping, double value);

// Whether each field is usable (finite, a dead zone in [0, 1), a curve above 0 and at most 10,
// min and max within -32768..32767): readers keep only shaping that passes.
bool validShaping(const Shaping& shaping);

}  // namespace gantrix
