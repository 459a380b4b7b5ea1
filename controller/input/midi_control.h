#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gantrix {

// One control of a MIDI channel a link may name: a control change number, a note number, pitch
// bend, channel pressure or a 14-bit control change pair (CC n, 0 to 31, with CC n+32 as its fine
// part); `channel` (code 0) stands for the whole channel, what every link meant before controls
// could be named. Packed as a 16-bit code for InputEvent and InputKey.
struct MidiControl {
    enum class Kind : uint8_t { channel = 0, cc = 1, note = 2, bend = 3, pressure = 4, cc14 = 5 };
    static constexpr uint8_t kPairs = 32;  // CC 0-31 have a fine part, CC 32-63

    Kind kind = Kind::channel;
    uint8_t number = 0;  // control change or note number, 0 to 127 (pair: 0 to 31); 0 for others

    uint16_t code() const { return static_cast<uint16_t>(uint16_t(kind) << 8 | number); }
    static MidiControl fromCode(uint16_t code);

    // The settings-file text: "cc21", "note60", "bend", "pressure", "cc7:14" (the pair CC 7 and
    // CC 39); empty for the whole channel.
    std::string text() const;
    // Reads such a text; nothing for an unknown text or a number above 127 (never the whole
    // channel: an empty text is not a control).
    static std::optional<MidiControl> parse(std::string_view text);
    // How a controller row names it: "CC 21", "Note 60", "Pitch bend", "Pressure",
    // "CC 7+39 (14-bit)".
    std::string rowText() const;

    friend bool operator==(const MidiControl&, const MidiControl&) = default;
};

inline MidiControl MidiControl::fromCode(uint16_t code) {
    const auto kind = static_cast<uint8_t>(code >> 8);
    if (kind > uint8_t(Kind::cc14))
        return {};
    const auto number = static_cast<uint8_t>(code & 0x7F);
    const auto made = static_cast<Kind>(kind);
    if (made == Kind::cc14)
        return number < kPairs ? MidiControl{made, number} : MidiControl{};
    return {made, made == Kind::cc || made == Kind::note ? number : uint8_t{0}};
}

inline std::string MidiControl::text() const {
    switch (kind) {
        case Kind::cc:
            return "cc" + std::to_string(number);
        case Kind::note:
            return "note" + std::to_string(number);
        case Kind::bend:
            return "bend";
        case Kind::pressure:
            return "pressure";
        case Kind::cc14:
            return "cc" + std::to_string(number) + ":14";
        case Kind::channel:
            break;
    }
    return {};
}

inline std::optional<MidiControl> MidiControl::parse(std::string_view text) {
    if (text == "bend")
        return MidiControl{Kind::bend, 0};
    if (text == "pressure")
        return MidiControl{Kind::pressure, 0};
    const auto numbered = [&](std::string_view prefix, Kind kind) -> std::optional<MidiControl> {
        if (text.substr(0, prefix.size()) != prefix || text.size() == prefix.size() ||
            text.size() > prefix.size() + 3)
            return std::nullopt;
        unsigned value = 0;
        const char* first = text.data() + prefix.size();
        const char* last = text.data() + text.size();
        const auto [end, error] = std::from_chars(first, last, value);
        if (error != std::errc{} || end != last || value > 127)
            return std::nullopt;
        return MidiControl{kind, static_cast<uint8_t>(value)};
    };
    if (text.ends_with(":14")) {
        text.remove_suffix(3);
        auto pair = numbered("cc", Kind::cc14);
        if (!pair || pair->number >= kPairs)
            return std::nullopt;
        return pair;
    }
    if (auto cc = numbered("cc", Kind::cc))
        return cc;
    return numbered("note", Kind::note);
}

inline std::string MidiControl::rowText() const {
    switch (kind) {
        case Kind::cc:
            return "CC " + std::to_string(number);
        case Kind::note:
            return "Note " + std::to_string(number);
        case Kind::bend:
            return "Pitch bend";
        case Kind::pressure:
            return "Pressure";
        case Kind::cc14:
            return "CC " + std::to_string(number) + "+" + std::to_string(number + kPairs) +
                   " (14-bit)";
        case Kind::channel:
            break;
    }
    return {};
}

}  // namespace gantrix
