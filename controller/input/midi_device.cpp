/*
 * Turns queued MIDI records into input events on the polling thread. Each poll drains a batch from
 * the Midi object into a reused buffer, then scales each record and tags it with its control code.
 * Control changes also pass through the pair state, which carries over between polls and may add a
 * second event.
 */
#include "controller/input/midi_device.h"

#include <utility>

#include "controller/input/device_status.h"
#include "controller/input/midi_control.h"

namespace gantrix {

MidiDevice::MidiDevice(int deviceId, MidiBackend backend, std::string portName)
    : id_(deviceId),
      midi_(std::make_unique<Midi>(static_cast<unsigned int>(deviceId), backend,
                                   std::move(portName))),
      buffer_(Midi::kMaxRecords) {}

// A missing port is not reported here; later polls retry opening it.
int MidiDevice::start() {
    midi_->threadBegin();
    return kDeviceOk;
}

int MidiDevice::stop() {
    midi_->threadEnd();
    return kDeviceOk;
}

double MidiDevice::scaleValue(int32_t value) {
    return value * (2.0 / 127) * 100 - 100;
}

// The centre leaves 8192 steps below and 8191 above, so each side has its own divisor and both
// ends reach exactly 100 in size.
double MidiDevice::scaleBend(int32_t value) {
    const int32_t offset = value - 8192;
    return offset * 100.0 / (offset < 0 ? 8192 : 8191);
}

uint16_t MidiDevice::controlOf(const MidiEvent& record) {
    using Kind = MidiControl::Kind;
    switch (record.status & 0xF0) {
        case 0xB0:
            return MidiControl{Kind::cc, record.number}.code();
        case 0x80:
        // Note on and note off share one code, so a release reaches the same link as its press.
        case 0x90:
            return MidiControl{Kind::note, record.number}.code();
        case 0xE0:
            return MidiControl{Kind::bend, 0}.code();
        case 0xD0:
            return MidiControl{Kind::pressure, 0}.code();
        default:
            return 0;
    }
}

int MidiDevice::poll(EventList& events) {
    const int count = static_cast<int>(midi_->poll(buffer_.data()));
    for (int i = 0; i < count; ++i) {
        const MidiEvent& record = buffer_[i];
        InputEvent event{kMidiDevice, static_cast<int16_t>(id_), record.channel,
                         static_cast<float>(scaleValue(record.value))};
        event.control = controlOf(record);
        // A centred bend has value 64, which scales to about 0.79; bend14 gives exactly 0.
        event.controlValue = (record.status & 0xF0) == 0xE0
                                 ? static_cast<float>(scaleBend(record.bend14))
                                 : event.value;
        events.push_back(event);
        if ((record.status & 0xF0) == 0xB0) {
            const auto pair = pairs_.take(record.channel, record.number, record.value);
            if (pair) {
                // The remainder gives both halves one code: CC 7 and CC 39 both yield 7.
                event.control =
                    MidiControl{MidiControl::Kind::cc14,
                                static_cast<uint8_t>(record.number % MidiControl::kPairs)}
                        .code();
                event.controlValue = static_cast<float>(CcPairs::scale(*pair));
                event.controlOnly = true;
                events.push_back(event);
            }
        }
    }
    return static_cast<int>(events.size());
}

}  // namespace gantrix
