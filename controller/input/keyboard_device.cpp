#include "controller/input/keyboard_device.h"

namespace gantrix {
namespace {

// The key states of the last successful poll of any keyboard device. Only the polling thread
// touches it (poll is called there only), so it needs no lock.
KeyTable sharedPrevious{};

}  // namespace

KeyboardDevice::KeyboardDevice(int deviceId, ReportedKeys reportedKeys)
    : id(deviceId), reported(reportedKeys), reader(std::make_unique<KeyboardReader>(deviceId)) {}

int KeyboardDevice::start() {
    return reader->start();
}

int KeyboardDevice::stop() {
    return reader->stop();
}

void KeyboardDevice::setLogging(bool sessionLines) {
    logPolls = sessionLines;
    reader->setLogging(sessionLines);
}

int KeyboardDevice::poll(EventList& events) {
    if (firstPoll) {
        sharedPrevious.fill(0);
        firstPoll = false;
    }
    KeyTable current;
    if (reader->read(current)) {
        if (logPolls)
            reader->log("keyboard polling in action...\n");
        for (size_t code = 0; code < current.size(); ++code) {
            if (!reported.test(code))
                continue;
            const bool down = (current[code] & kKeyDownBit) != 0;
            const bool wasDown = (sharedPrevious[code] & kKeyDownBit) != 0;
            if (down != wasDown) {
                events.push_back({kKeyboardDevice, static_cast<int16_t>(id),
                                  static_cast<int16_t>(code), down ? 1.0f : 0.0f});
            }
        }
        sharedPrevious = current;
    }
    return static_cast<int>(events.size());
}

const KeyTable& KeyboardDevice::previousTable() {
    return sharedPrevious;
}

}  // namespace gantrix
