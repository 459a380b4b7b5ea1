/*
 * Turns successive readings of one game controller into events by comparing each reading with the
 * last one kept. Starting, stopping and finding the controller are left to the reader; what has
 * been reported lives here, in the stored state for axes and hats and in the latches for buttons.
 * A poll reads, compares, appends the differences and then stores the reading, so the comparison
 * must come before the storing. When the controller goes, the stored state either stays as it was
 * or is moved to the centre.
 */
#include "controller/input/joystick_device.h"

#include "controller/input/device_presence.h"

namespace gantrix {

JoystickDevice::JoystickDevice(int deviceId)
    : id_(deviceId), reader_(std::make_unique<JoystickReader>(deviceId)) {}

int JoystickDevice::start() {
    return reader_->start();
}

int JoystickDevice::stop() {
    return reader_->stop();
}

// No raw value gives exactly 0: 32767 gives about -0.0015 and 32768 about 0.0015.
double JoystickDevice::scaleAxis(int32_t raw) {
    return raw * (2.0 / 65535) * 100 - 100;
}

void JoystickDevice::append(int16_t channel, double value, EventList& events) const {
    events.push_back(
        {kJoystickDevice, static_cast<int16_t>(id_), channel, static_cast<float>(value)});
}

// Hat X is right positive, hat Y forward positive. A straight direction sends only its own axis;
// a value outside the table (no hat shows it) sends nothing.
void JoystickDevice::appendHat(int hat, uint32_t angle, EventList& events) const {
    const int16_t hatX = joystick_channels::ofHatX(hat);
    const int16_t hatY = joystick_channels::ofHatY(hat);
    switch (angle) {
        // The direction left is not known here, so both axes go to 0, even after a straight
        // direction that had moved one.
        case kHatCentred:
            append(hatX, 0.0, events);
            append(hatY, 0.0, events);
            break;
        case 0:
            append(hatY, 100.0, events);
            break;
        case 4500:
            append(hatX, 50.0, events);
            append(hatY, 50.0, events);
            break;
        case 9000:
            append(hatX, 100.0, events);
            break;
        case 13500:
            append(hatX, 50.0, events);
            append(hatY, -50.0, events);
            break;
        case 18000:
            append(hatY, -100.0, events);
            break;
        case 22500:
            append(hatX, -50.0, events);
            append(hatY, -50.0, events);
            break;
        case 27000:
            append(hatX, -100.0, events);
            break;
        case 31500:
            append(hatX, -50.0, events);
            append(hatY, 50.0, events);
            break;
        default:
            break;
    }
}

void JoystickDevice::appendAxis(int axis, int32_t raw, EventList& events) const {
    const double value = scaleAxis(raw);
    append(joystick_channels::ofAxis(axis), joystick_channels::reversed(axis) ? -value : value,
           events);
}

// Buttons come from the latches, so one held at the baseline reads 0 until the next poll has
// reported it.
void JoystickDevice::currentValues(EventList& values) const {
    if (firstPoll_)
        return;
    // The fixed rows' controls (axes 0-6, hat 0) read as before whether the controller has them.
    for (int axis = 0; axis < joystick_channels::kAxes; ++axis) {
        if (axis <= joystick_channels::kSliderAxis || axis < previous_.axisCount)
            appendAxis(axis, previous_.axes[axis], values);
    }
    for (int hat = 0; hat < joystick_channels::kHats; ++hat) {
        if (hat == 0 || hat < previous_.hatCount)
            appendHat(hat, previous_.hats[hat], values);
    }
    for (int button = 0; button < previous_.buttonCount; ++button)
        append(joystick_channels::ofButton(button), latch_[button] ? 100.0 : 0.0, values);
}

// Sends a literal 0, since scaling raw 32768 would give 0.0015. An axis that rests at one end,
// such as a trigger, counts as away from its centre.
void JoystickDevice::centre(EventList& events) {
    constexpr int32_t kCentre = 32768;
    JoystickState centred;
    // The counts are kept so that currentValues still lists the lost controller's controls.
    centred.axisCount = previous_.axisCount;
    centred.hatCount = previous_.hatCount;
    centred.buttonCount = previous_.buttonCount;
    for (int axis = 0; axis < previous_.axisCount; ++axis) {
        centred.axes[axis] = kCentre;
        if (previous_.axes[axis] != kCentre)
            append(joystick_channels::ofAxis(axis), 0.0, events);
    }
    for (int hat = 0; hat < previous_.hatCount; ++hat) {
        if (previous_.hats[hat] != kHatCentred)
            appendHat(hat, kHatCentred, events);
    }
    for (size_t button = 0; button < latch_.size(); ++button) {
        if (latch_[button])
            append(joystick_channels::ofButton(static_cast<int>(button)), 0.0, events);
        latch_[button] = false;
    }
    previous_ = centred;
}

int JoystickDevice::poll(EventList& events) {
    JoystickState state;
    // Taken before the read, because the read itself notices the unplugging and changes the
    // presence. If it finds a replacement in the same call it succeeds, and the comparison below
    // reports the differences instead.
    const bool wasThere = reader_->presence().present;
    if (!reader_->read(state)) {
        // Unplugged since the last poll: once, as the controller goes.
        if (wasThere && !firstPoll_ && centre_.load() && reader_->presence().reason == kUnplugged)
            centre(events);
        return static_cast<int>(events.size());
    }
    // The latches are left alone, so a button already down differs from its latch at the next
    // poll.
    if (firstPoll_) {
        previous_ = state;
        firstPoll_ = false;
        return static_cast<int>(events.size());
    }

    // Runs past the controller's own axes: the reader leaves those entries at their defaults, so
    // they compare equal from one reading to the next.
    for (int axis = 0; axis < joystick_channels::kAxes; ++axis) {
        if (state.axes[axis] != previous_.axes[axis])
            appendAxis(axis, state.axes[axis], events);
    }
    for (int hat = 0; hat < joystick_channels::kHats; ++hat) {
        if (state.hats[hat] != previous_.hats[hat])
            appendHat(hat, state.hats[hat], events);
    }
    for (size_t button = 0; button < latch_.size(); ++button) {
        const bool pressed = (state.buttons[button] & kButtonDownBit) != 0;
        if (pressed == latch_[button])
            continue;
        append(joystick_channels::ofButton(static_cast<int>(button)), pressed ? 100.0 : 0.0,
               events);
        latch_[button] = pressed;
    }
    previous_ = state;
    return static_cast<int>(events.size());
}

}  // namespace gantrix
