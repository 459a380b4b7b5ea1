/*
 * Turns a reading into the value sent in a fixed order: clamp and scale to -1..1, invert, dead
 * zone, curve, output range. shapeValue checks no setting itself, so it relies on shaping that
 * passed validShaping.
 */
#include "controller/engine/shaping.h"

#include <algorithm>
#include <cmath>

namespace gantrix {

double shapeValue(const Shaping& shaping, double value) {
    if (shaping.isIdentity())
        return value;  // not a single rounding step: old links send bit for bit what they did
    double x = std::clamp(value, double(Shaping::kLowest), double(Shaping::kHighest)) / 100.0;
    if (shaping.invert)
        x = -x;
    const double magnitude = std::fabs(x);
    const double dead = shaping.deadzone;
    // Rescaling avoids a jump at the dead zone's edge: with 0.2, a magnitude of 0.6 becomes 0.4 /
    // 0.8 = 0.5.
    double shaped = magnitude <= dead ? 0.0 : (magnitude - dead) / (1.0 - dead);
    if (shaping.curve != 1.0f && shaped > 0.0)
        shaped = std::pow(shaped, double(shaping.curve));
    // The curve worked on the magnitude alone; the side comes back here.
    x = std::copysign(shaped, x);
    const double low = shaping.min;
    const double high = shaping.max;
    return low + (x + 1.0) * 0.5 * (high - low);
}

bool validShaping(const Shaping& s) {
    const auto finite = [](float v) { return std::isfinite(v); };
    const auto inRange = [](float v) { return v >= -32768.0f && v <= 32767.0f; };
    return finite(s.deadzone) && finite(s.min) && finite(s.max) && finite(s.curve) &&
           s.deadzone >= 0.0f && s.deadzone < 1.0f && s.curve > 0.0f && s.curve <= 10.0f &&
           inRange(s.min) && inRange(s.max);
}

}  // namespace gantrix
