#pragma once

#include <cstdint>
#include <optional>

namespace gantrix {

// Where each control SDL reports for a game controller goes among a joystick's channels. The
// channels of the first controls are the program's of old (axes 0-5, hat 0 as 6 and 7, slider
// 10, buttons 20-28); the controls beyond them fill the channels left free:
//   SDL axes 0-5 -> 0-5, axis 6 (slider 0) -> 10, axes 7-15 -> 11-19;
//   hat 0 -> 6, 7; hat 1 -> 8, 9; hat 2 -> 120, 121; hat 3 -> 122, 123 (X then Y);
//   buttons 0-99 -> 20-119.
namespace joystick_channels {

constexpr int kAxes = 16;
constexpr int kHats = 4;
constexpr int kButtons = 100;
constexpr int kSliderAxis = 6;
constexpr int16_t kFirstButton = 20;

constexpr int16_t ofAxis(int axis) {
    if (axis < kSliderAxis)
        return static_cast<int16_t>(axis);
    return static_cast<int16_t>(axis == kSliderAxis ? 10 : axis + 4);
}

// Y and the slider read forward (away from the player) as positive; every other axis as SDL
// gives it, as Z always was.
constexpr bool reversed(int axis) {
    return axis == 1 || axis == kSliderAxis;
}

constexpr int16_t ofHatX(int hat) {
    constexpr int16_t first[kHats] = {6, 8, 120, 122};
    return first[hat];
}
constexpr int16_t ofHatY(int hat) {
    return static_cast<int16_t>(ofHatX(hat) + 1);
}

constexpr int16_t ofButton(int button) {
    return static_cast<int16_t>(kFirstButton + button);
}

// The control behind a channel: SDL's axis, hat (its X or Y) or button number.
struct Control {
    enum class Kind { axis, hatX, hatY, button };
    Kind kind;
    int index;
    friend bool operator==(const Control&, const Control&) = default;
};

constexpr std::optional<Control> controlOf(int channel) {
    for (int axis = 0; axis < kAxes; ++axis) {
        if (ofAxis(axis) == channel)
            return Control{Control::Kind::axis, axis};
    }
    for (int hat = 0; hat < kHats; ++hat) {
        if (ofHatX(hat) == channel)
            return Control{Control::Kind::hatX, hat};
        if (ofHatY(hat) == channel)
            return Control{Control::Kind::hatY, hat};
    }
    if (channel >= kFirstButton && channel < kFirstButton + kButtons)
        return Control{Control::Kind::button, channel - kFirstButton};
    return std::nullopt;
}

}  // namespace joystick_channels
}  // namespace gantrix
