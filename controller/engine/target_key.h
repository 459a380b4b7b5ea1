#pragma once

#include <cstdint>
#include <type_traits>

namespace gantrix {

// What one controllable part is and does: `a` the kind of target, `b` which object of that kind,
// `c` which joint, animation or direction of the object. The three numbers travel, sign-extended,
// as the first three fields of every record on the wire.
class TargetKey {
public:
    constexpr TargetKey() = default;
    constexpr TargetKey(int16_t action, int16_t object, int16_t joint)
        : a(action), b(object), c(joint) {}

    friend constexpr bool operator==(const TargetKey& l, const TargetKey& r) {
        return l.a == r.a && l.b == r.b && l.c == r.c;
    }

    int16_t a = 0;
    int16_t b = 0;
    int16_t c = 0;
};

// A plain value: copied into maps and across threads with memcpy semantics.
static_assert(std::is_trivially_copyable_v<TargetKey>);

}  // namespace gantrix
