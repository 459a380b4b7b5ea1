/*
 * Gives each address and argument pair a lasting number, and maps readings onto -100 to 100. The
 * vector and the map grow together under one lock and nothing is removed, so number n stays at
 * index n - 1.
 */
#include "controller/kinds/osc/osc_addresses.h"

#include <algorithm>

namespace gantrix {

namespace {
std::string keyOf(std::string_view address, int arg) {
    std::string key(address);
    // The zero byte parts the two: without it "/a1" with 2 and "/a" with 12 would both become
    // "/a12".
    key += '\0';
    key += std::to_string(arg);
    return key;
}
}  // namespace

// The caller must already hold lock_, which cannot be locked twice.
uint16_t OscAddresses::numberLocked(std::string_view address, int arg) {
    const std::string key = keyOf(address, arg);
    if (const auto found = numbers_.find(key); found != numbers_.end())
        return found->second;
    if (controls_.size() >= kMaxControls)
        return 0;
    controls_.push_back({std::string(address), arg});
    // Taken after the push, so the first control gets 1.
    const auto number = static_cast<uint16_t>(controls_.size());
    numbers_.emplace(key, number);
    return number;
}

uint16_t OscAddresses::numberOf(std::string_view address, int arg) {
    std::lock_guard lock(lock_);
    return numberLocked(address, arg);
}

std::optional<OscControl> OscAddresses::take(std::string_view address, int arg, uint16_t& number) {
    std::lock_guard lock(lock_);
    number = numberLocked(address, arg);
    if (number == 0)
        return std::nullopt;
    // Returned as a copy, since a later push may move the vector's elements.
    return controls_[number - 1];
}

std::optional<OscControl> OscAddresses::control(uint16_t number) const {
    std::lock_guard lock(lock_);
    if (number == 0 || number > controls_.size())
        return std::nullopt;
    return controls_[number - 1];
}

void OscAddresses::setRange(uint16_t number, float inMin, float inMax) {
    std::lock_guard lock(lock_);
    if (number == 0 || number > controls_.size())
        return;
    controls_[number - 1].inMin = inMin;
    controls_[number - 1].inMax = inMax;
}

size_t OscAddresses::size() const {
    std::lock_guard lock(lock_);
    return controls_.size();
}

OscAddresses& oscAddresses() {
    static OscAddresses table;
    return table;
}

float oscScaled(float value, float inMin, float inMax) {
    // A range without width would divide by zero, so it switches at inMax.
    if (inMax == inMin)
        return value >= inMax ? 100.0f : -100.0f;
    // In 0 to 1, 0.75 gives 50; in the reversed range 1 to 0 it gives -50.
    const float scaled = -100.0f + 200.0f * (value - inMin) / (inMax - inMin);
    return std::clamp(scaled, -100.0f, 100.0f);
}

}  // namespace gantrix
