#include "controller/input/midi_device.h"

#include "controller/input/device_status.h"

namespace gantrix {

MidiDevice::MidiDevice(int deviceId, MidiBackend backend)
    : id(deviceId),
      midi(std::make_unique<Midi>(static_cast<unsigned int>(deviceId), backend)),
      buffer(Midi::kMaxRecords) {}

int MidiDevice::start() {
    midi->threadBegin();
    return kDeviceOk;
}

int MidiDevice::stop() {
    midi->threadEnd();
    return kDeviceOk;
}

double MidiDevice::scaleValue(int32_t value) {
    return value * (2.0 / 127) * 100 - 100;
}

int MidiDevice::poll(EventList& events) {
    const int count = static_cast<int>(midi->poll(buffer.data()));
    for (int i = 0; i < count; ++i) {
        events.push_back({kMidiDevice, static_cast<int16_t>(id), buffer[i].channel,
                          static_cast<float>(scaleValue(buffer[i].value))});
    }
    return static_cast<int>(events.size());
}

}  // namespace gantrix
