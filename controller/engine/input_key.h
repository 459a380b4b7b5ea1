#pragma once

#include <cstdint>
#include <type_traits>

namespace gantrix {

// The packed identity of one controller: (type & 0xFF) << 16 | (id & 0xFF) << 8 | (channel & 0xFF),
// and above those 24 bits the control a link names within its channel (for MIDI, MidiControl's
// code; 0 for the whole channel, and for the kinds whose channels have no controls). Only the low
// byte of type, id and channel counts, so two controllers that agree in those bytes share a key.
// Keys order as unsigned numbers, so keys without a control keep their order.
class InputKey {
public:
    constexpr InputKey() = default;
    constexpr explicit InputKey(uint64_t packed) : key(packed) {}
    constexpr InputKey(int32_t type, int32_t id, int32_t channel, uint16_t control = 0)
        : key(uint64_t{control} << 24 | (static_cast<uint64_t>(type) & 0xFFu) << 16 |
              (static_cast<uint64_t>(id) & 0xFFu) << 8 | (static_cast<uint64_t>(channel) & 0xFFu)) {
    }

    // Unpacking gives each byte back as 0..255, so a type of -1 comes back as 255.
    constexpr uint32_t type() const { return static_cast<uint32_t>(key >> 16) & 0xFFu; }
    constexpr uint32_t id() const { return static_cast<uint32_t>(key >> 8) & 0xFFu; }
    constexpr uint32_t channel() const { return static_cast<uint32_t>(key) & 0xFFu; }
    constexpr uint16_t control() const { return static_cast<uint16_t>(key >> 24); }
    // The same controller without its control: the whole channel.
    constexpr InputKey wholeChannel() const { return InputKey(key & 0xFFFFFFu); }

    friend constexpr bool operator<(const InputKey& l, const InputKey& r) { return l.key < r.key; }
    friend constexpr bool operator==(const InputKey& l, const InputKey& r) {
        return l.key == r.key;
    }

    uint64_t key = 0;
};

// A plain value: copied into maps and across threads with memcpy semantics.
static_assert(std::is_trivially_copyable_v<InputKey>);

}  // namespace gantrix
