#pragma once

#include <array>
#include <atomic>
#include <memory>

#include "controller/input/input_device.h"
#include "controller/input/joystick_reader.h"

namespace gantrix {

// Reports changes of one game controller as events of type 1, each of SDL's controls on its
// channel (joystick_channels.h): axes (Y and slider 0 reversed so that forward is positive),
// hats as their X and Y, buttons.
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
    // As last read: the axes, hat 0 and the slider of the fixed rows always, every other axis,
    // hat and button the controller has; nothing before the first read.
    void currentValues(EventList& values) const override;
    void setCentreWhenUnplugged(bool centre) override { centre_.store(centre); }
    // "Joystick <id>", present with SDL's name while a controller is open.
    const DevicePresence& presence() const override { return reader_->presence(); }

    // Event channels of the fixed rows.
    static constexpr int16_t kHatXChannel = joystick_channels::ofHatX(0);
    static constexpr int16_t kHatYChannel = joystick_channels::ofHatY(0);
    static constexpr int16_t kSliderChannel =
        joystick_channels::ofAxis(joystick_channels::kSliderAxis);
    static constexpr int16_t kFirstButtonChannel = joystick_channels::kFirstButton;

    // raw × (2 / 65535) × 100 − 100 in double precision: 0 → -100, 65535 → 100.
    static double scaleAxis(int32_t raw);

private:
    void appendHat(int hat, uint32_t angle, EventList& events) const;
    void appendAxis(int axis, int32_t raw, EventList& events) const;
    // Sends every control the controller had that is away from its centre at its centre, and
    // takes the centre as the state a controller plugged back in is compared with.
    void centre(EventList& events);
    void append(int16_t channel, double value, EventList& events) const;

    int id_;
    std::unique_ptr<JoystickReader> reader_;
    bool firstPoll_ = true;
    std::array<bool, joystick_channels::kButtons> latch_{};  // per button: pressed as last reported
    JoystickState previous_;                                 // the last state read
    std::atomic<bool> centre_{false};                        // centre the controls when unplugged
};

}  // namespace gantrix
