#include "controller/input/joystick_device.h"

namespace gantrix {

JoystickDevice::JoystickDevice(int deviceId)
    : id_(deviceId), reader_(std::make_unique<JoystickReader>(deviceId)) {}

int JoystickDevice::start() {
    return reader_->start();
}

int JoystickDevice::stop() {
    return reader_->stop();
}

double JoystickDevice::scaleAxis(int32_t raw) {
    return raw * (2.0 / 65535) * 100 - 100;
}

void JoystickDevice::append(int16_t channel, double value, EventList& events) const {
    events.push_back(
        {kJoystickDevice, static_cast<int16_t>(id_), channel, static_cast<float>(value)});
}

// Hat X is right positive, hat Y forward positive. A straight direction sends only its own axis;
// a value outside the table (no hat shows it) sends nothing.
void JoystickDevice::appendHat(uint32_t hat, EventList& events) const {
    switch (hat) {
        case kHatCentred:
            append(kHatXChannel, 0.0, events);
            append(kHatYChannel, 0.0, events);
            break;
        case 0:
            append(kHatYChannel, 100.0, events);
            break;
        case 4500:
            append(kHatXChannel, 50.0, events);
            append(kHatYChannel, 50.0, events);
            break;
        case 9000:
            append(kHatXChannel, 100.0, events);
            break;
        case 13500:
            append(kHatXChannel, 50.0, events);
            append(kHatYChannel, -50.0, events);
            break;
        case 18000:
            append(kHatYChannel, -100.0, events);
            break;
        case 22500:
            append(kHatXChannel, -50.0, events);
            append(kHatYChannel, -50.0, events);
            break;
        case 27000:
            append(kHatXChannel, -100.0, events);
            break;
        case 31500:
            append(kHatXChannel, -50.0, events);
            append(kHatYChannel, 50.0, events);
            break;
        default:
            break;
    }
}

void JoystickDevice::currentValues(EventList& values) const {
    if (firstPoll_)
        return;
    for (size_t axis = 0; axis < previous_.axes.size(); ++axis) {
        const double value = scaleAxis(previous_.axes[axis]);
        append(static_cast<int16_t>(axis), axis == 1 ? -value : value, values);
    }
    appendHat(previous_.hat, values);
    append(kSliderChannel, -scaleAxis(previous_.slider), values);
}

int JoystickDevice::poll(EventList& events) {
    JoystickState state;
    if (!reader_->read(state))
        return static_cast<int>(events.size());
    if (firstPoll_) {
        previous_ = state;
        firstPoll_ = false;
        return static_cast<int>(events.size());
    }

    for (size_t axis = 0; axis < state.axes.size(); ++axis) {
        if (state.axes[axis] == previous_.axes[axis])
            continue;
        const double value = scaleAxis(state.axes[axis]);
        append(static_cast<int16_t>(axis), axis == 1 ? -value : value, events);  // Y reversed
    }
    if (state.hat != previous_.hat)
        appendHat(state.hat, events);
    if (state.slider != previous_.slider)
        append(kSliderChannel, -scaleAxis(state.slider), events);
    for (size_t button = 0; button < latch_.size(); ++button) {
        const bool pressed = (state.buttons[button] & kButtonDownBit) != 0;
        if (pressed == latch_[button])
            continue;
        append(static_cast<int16_t>(kFirstButtonChannel + button), pressed ? 100.0 : 0.0, events);
        latch_[button] = pressed;
    }
    previous_ = state;
    return static_cast<int>(events.size());
}

}  // namespace gantrix
