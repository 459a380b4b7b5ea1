#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace gantrix {

// An OSC address part from a label: every character OSC does not allow in an address part (space,
// # * , / ? [ ] { }, control characters and anything beyond ASCII, one "_" per character) becomes
// "_"; an empty label gives "_".
std::string oscAddressPart(std::string_view label);

// The OSC address every target is sent to by number: "/gantrix/<a>/<b>/<c>", in decimal.
std::string numberedOscAddress(int32_t a, int32_t b, int32_t c);

// The named OSC addresses of a scene's targets, "/<puppet>/<part>" from the tree's labels. Two
// targets never share an address: one whose address is taken already gets "_2", "_3", ... added
// (two puppets of one model in a scene, two joints with the same description).
class TargetNames {
public:
    // Names the target (a, b, c) after its top-level and leaf labels; a target named before keeps
    // its first name. Returns the target's address.
    const std::string& add(int32_t a, int32_t b, int32_t c, std::string_view topLabel,
                           std::string_view leafLabel);
    // The target's address, or nullptr when the scene has no such target.
    const std::string* find(int32_t a, int32_t b, int32_t c) const;
    // The target's place as the tree shows it, "<puppet>/<part>" ("Alpha/Head turn"), for
    // messages; empty when the scene has no such target.
    std::string label(int32_t a, int32_t b, int32_t c) const;
    size_t size() const { return addresses_.size(); }

private:
    // The three numbers travel as 16-bit values; the key keeps their low 16 bits each.
    static uint64_t keyOf(int32_t a, int32_t b, int32_t c) {
        return (uint64_t(uint16_t(a)) << 32) | (uint64_t(uint16_t(b)) << 16) | uint16_t(c);
    }

    std::unordered_map<uint64_t, std::string> addresses_;
    std::unordered_map<uint64_t, std::string> labels_;  // the first labels each target had
    std::unordered_set<std::string> taken_;
    // Per base name, the suffix its next address tries first (1: the base name itself).
    std::unordered_map<std::string, int> nextSuffix_;
};

}  // namespace gantrix
