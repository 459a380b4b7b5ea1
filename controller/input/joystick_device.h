#pragma once

#include <array>
#include <memory>

#include "controller/input/input_device.h"
#include "controller/input/joystick_reader.h"

namespace gantrix {

// Reports changes of one game controller as events of type 1: axes (channels 0 to 5, Y
// reversed so that forward is positive), hat 0 as hat X and hat Y (channels 6 and 7), slider 0
// (channel 10) and buttons 1 to 9 (channels 20 to 28).
//
// The first successful read after construction only takes the baseline. A controller plugged in
// during a session is taken up by the next poll (see JoystickReader). Buttons are reported
// through latches (pressed as last reported), which, like the stored state, persist across
// sessions: a later session compares with what the previous one left.
class JoystickDevice : public InputDevice {
public:
    explicit JoystickDevice(int id);

    int start() override;
    int stop() override;
    int poll(EventList& events) override;
    // Axes, hat and slider as last read; nothing before the first read.
    void currentValues(EventList& values) const override;
    // "Joystick <id>", present with SDL's name while a controller is open.
    const DevicePresence& presence() const override { return reader_->presence(); }

    // Event channels.
    static constexpr int16_t kHatXChannel = 6;
    static constexpr int16_t kHatYChannel = 7;
    static constexpr int16_t kSliderChannel = 10;
    static constexpr int16_t kFirstButtonChannel = 20;

    // raw × (2 / 65535) × 100 − 100 in double precision: 0 → -100, 65535 → 100.
    static double scaleAxis(int32_t raw);

private:
    void appendHat(uint32_t hat, EventList& events) const;
    void append(int16_t channel, double value, EventList& events) const;

    int id_;
    std::unique_ptr<JoystickReader> reader_;
    bool firstPoll_ = true;
    std::array<bool, 9> latch_{};  // per button: pressed as last reported
    JoystickState previous_;       // the last state read
};

}  // namespace gantrix
