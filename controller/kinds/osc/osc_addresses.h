#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gantrix {

// One OSC control: an address and one of its arguments, with the input range its values are
// read in (most senders send 0 to 1).
struct OscControl {
    std::string address;  // "/face/jaw"
    int arg = 0;          // 0: the first argument
    float inMin = 0.0f;
    float inMax = 1.0f;

    friend bool operator==(const OscControl&, const OscControl&) = default;
};

// The OSC controls numbered for the InputKey's 16-bit control code: each address and argument
// gets the next number the first time it is seen (a message arrives, a stored link names it, a
// row is made for it) and keeps it for the rest of the process, so a setting read, a session
// and a link made in the window all agree on it. Numbers start at 1 (0 is "no control"); when all
// 65535 are given, a new control gets none and its messages are not read.
//
// The input range belongs to the control: every link to it reads it in the same range (a link
// that stores another range sets it for all).
//
// Shared by the window thread (settings, rows) and the OSC receiving thread; `lock_` guards it.
// The polling thread never asks it.
class OscAddresses {
public:
    static constexpr uint32_t kMaxControls = 65535;

    // The number of the control, given one if it had none; 0 when none is left.
    uint16_t numberOf(std::string_view address, int arg);
    // The number and the control in one look (the receiving thread's per message).
    std::optional<OscControl> take(std::string_view address, int arg, uint16_t& number);
    std::optional<OscControl> control(uint16_t number) const;
    void setRange(uint16_t number, float inMin, float inMax);
    size_t size() const;

private:
    uint16_t numberLocked(std::string_view address, int arg);

    mutable std::mutex lock_;
    std::vector<OscControl> controls_;  // by number - 1
    std::unordered_map<std::string, uint16_t> numbers_;
};

// The table of the process (the OSC kind's and its devices').
OscAddresses& oscAddresses();

// A reading in the control's input range as -100 ... 100, clamped.
float oscScaled(float value, float inMin, float inMax);

}  // namespace gantrix
