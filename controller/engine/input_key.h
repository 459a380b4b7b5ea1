#pragma once

#include <cstdint>
#include <type_traits>

namespace gantrix {

// The packed identity of one controller: (type & 0xFF) << 16 | (id & 0xFF) << 8 | (channel & 0xFF).
// Only the low byte of each part counts, so two controllers that agree in those bytes share a key.
// Keys order as unsigned numbers.
class InputKey {
public:
    constexpr InputKey() = default;
    constexpr explicit InputKey(uint32_t packed) : key(packed) {}
    constexpr InputKey(int32_t type, int32_t id, int32_t channel)
        : key((static_cast<uint32_t>(type) & 0xFFu) << 16 |
              (static_cast<uint32_t>(id) & 0xFFu) << 8 | (static_cast<uint32_t>(channel) & 0xFFu)) {
    }

    // Unpacking gives each byte back as 0..255, so a type of -1 comes back as 255.
    constexpr uint32_t type() const { return (key >> 16) & 0xFFu; }
    constexpr uint32_t id() const { return (key >> 8) & 0xFFu; }
    constexpr uint32_t channel() const { return key & 0xFFu; }

    friend constexpr bool operator<(const InputKey& l, const InputKey& r) { return l.key < r.key; }
    friend constexpr bool operator==(const InputKey& l, const InputKey& r) {
        return l.key == r.key;
    }

    uint32_t key = 0;
};

// A plain value: copied into maps and across threads with memcpy semantics.
static_assert(std::is_trivially_copyable_v<InputKey>);

}  // namespace gantrix
