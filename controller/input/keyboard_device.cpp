/*
 * Turns whole key tables into change events. The reader supplies the current table; poll compares
 * its down bits with the table left by the last successful poll, appends an event per difference,
 * then stores the new table. That table outlives stop and start.
 */
#include "controller/input/keyboard_device.h"

namespace gantrix {
namespace {

// The key states of the last successful poll of any keyboard device. Only the polling thread
// touches it (poll is called there only), so it needs no lock.
KeyTable sharedPrevious{};

}  // namespace

namespace {

// The result is const, so a device built from a bitset keeps these keys for life.
std::shared_ptr<const KeyboardDevice::KeySet> keySetOf(const KeyboardDevice::ReportedKeys& keys) {
    auto set = std::make_shared<KeyboardDevice::KeySet>();
    for (int code = 0; code < static_cast<int>(keys.size()); ++code) {
        if (keys.test(static_cast<size_t>(code)))
            set->add(code);
    }
    return set;
}

}  // namespace

KeyboardDevice::KeyboardDevice(int deviceId, ReportedKeys reportedKeys)
    : KeyboardDevice(deviceId, keySetOf(reportedKeys)) {}

KeyboardDevice::KeyboardDevice(int deviceId, std::shared_ptr<const KeySet> reportedKeys)
    : id_(deviceId),
      reported_(std::move(reportedKeys)),
      reader_(std::make_unique<KeyboardReader>(deviceId)) {}

int KeyboardDevice::start() {
    return reader_->start();
}

int KeyboardDevice::stop() {
    return reader_->stop();
}

void KeyboardDevice::setLogging(bool sessionLines) {
    logPolls_ = sessionLines;
    reader_->setLogging(sessionLines);
}

int KeyboardDevice::poll(EventList& events) {
    // Cleared once per device, not per start: a key held across a restart is not reported again.
    if (firstPoll_) {
        sharedPrevious.fill(0);
        firstPoll_ = false;
    }
    KeyTable current;
    if (reader_->read(current)) {
        if (logPolls_)
            reader_->log("keyboard polling in action...\n");
        for (size_t code = 0; code < current.size(); ++code) {
            // Skipped keys still enter the shared table, so a key added while held reports only
            // its release.
            if (!reported_->reports(code))
                continue;
            const bool down = (current[code] & kKeyDownBit) != 0;
            const bool wasDown = (sharedPrevious[code] & kKeyDownBit) != 0;
            if (down != wasDown) {
                events.push_back({kKeyboardDevice, static_cast<int16_t>(id_),
                                  static_cast<int16_t>(code), down ? 1.0f : 0.0f});
            }
        }
        sharedPrevious = current;
    }
    // Counts events already in the list too: one before plus one new returns 2.
    return static_cast<int>(events.size());
}

const KeyTable& KeyboardDevice::previousTable() {
    return sharedPrevious;
}

}  // namespace gantrix
