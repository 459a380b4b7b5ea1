#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "controller/input/midi_control.h"

namespace gantrix {

// Joins the two halves of 14-bit control changes: CC n (0 to 31) is the coarse part, CC n+32 the
// fine part of one value. A coarse part alone resets the fine part to 0; a fine part refines the
// last coarse part of its pair and means nothing before one has arrived. One per input port.
class CcPairs {
public:
    // Takes control change `number` = `value` (0 to 127) of MIDI channel `channel` (1 to 16); the
    // pair's 14-bit value (0 to 16383) when it is one of a pair's halves and the value is known.
    std::optional<int32_t> take(int channel, uint8_t number, int32_t value) {
        if (channel < 1 || channel > kChannels || number >= 2 * MidiControl::kPairs)
            return std::nullopt;
        auto& coarse = coarse_[(channel - 1) * MidiControl::kPairs + number % MidiControl::kPairs];
        const int32_t part = value & 0x7F;
        if (number < MidiControl::kPairs) {
            coarse = static_cast<int8_t>(part);
            return part << 7;
        }
        if (coarse < 0)
            return std::nullopt;
        return coarse << 7 | part;
    }

    // 0 → -100 and 16383 → 100 in a straight line, as a 7-bit value's 0 and 127.
    static double scale(int32_t value) { return value * (2.0 / 16383) * 100 - 100; }

private:
    static constexpr int kChannels = 16;
    std::array<int8_t, kChannels* MidiControl::kPairs> coarse_ = filled();  // -1: none yet

    static constexpr std::array<int8_t, kChannels * MidiControl::kPairs> filled() {
        std::array<int8_t, kChannels * MidiControl::kPairs> made{};
        made.fill(-1);
        return made;
    }
};

}  // namespace gantrix
