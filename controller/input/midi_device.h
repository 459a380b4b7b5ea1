#pragma once

#include <memory>
#include <string>
#include <vector>

#include "controller/input/cc_pairs.h"
#include "controller/input/input_device.h"
#include "controller/input/midi.h"

namespace gantrix {

// Reports what arrives on one MIDI input port as events of type 0: one event per record the
// Midi object hands out, channel the MIDI channel (1 to 16), value v × (2 / 127) × 100 − 100 for
// the record's value v (0 → -100, 127 → 100). Each event also names the control that sent it
// (control change, note, pitch bend, pressure) for links to one control; the value such a link
// receives is the same, except for pitch bend, which uses all fourteen bits (8192 → 0). A half of
// a 14-bit control change pair (CC 0-31 and 32-63) is followed by a second event for the pair,
// for links to the pair only (see CcPairs). There is no change detection: every record becomes an
// event, also when its value repeats.
class MidiDevice : public InputDevice {
public:
    // Creates the Midi object for port `id`, or for the port named `portName` when one is given
    // (its events still carry `id`); `backend` chooses the MIDI system (automatic: ALSA where
    // there is a sequencer device, else JACK).
    explicit MidiDevice(int id, MidiBackend backend = MidiBackend::automatic,
                        std::string portName = {});

    int start() override;  // starts reception; returns kDeviceOk
    int stop() override;   // ends reception; returns kDeviceOk
    int poll(EventList& events) override;
    // Every record RtMidi receives wakes the polling thread.
    bool wakeOnInput(InputWakeup* wakeup) override {
        midi_->wakeOnRecord(wakeup);
        return true;
    }
    // "MIDI <id>", present with the port's name while reception runs.
    const DevicePresence& presence() const override { return midi_->presence(); }

    // v × (2 / 127) × 100 − 100 in double precision.
    static double scaleValue(int32_t value);
    // A 14-bit pitch bend onto -100..100: 0 → -100, 8192 → 0, 16383 → 100.
    static double scaleBend(int32_t value);
    // The control that made a record, as MidiControl's code.
    static uint16_t controlOf(const MidiEvent& record);

    // The device's MIDI input, for a look at its reception.
    Midi& midiInput() { return *midi_; }

private:
    int id_;
    std::unique_ptr<Midi> midi_;
    std::vector<MidiEvent> buffer_;  // room for Midi::kMaxRecords records, reused every poll
    CcPairs pairs_;                  // polling thread only
};

}  // namespace gantrix
