#include <memory>
#include <string>

#include "controller/input/input_event.h"
#include "controller/input/midi_device.h"
#include "controller/kinds/default_kinds.h"

namespace gantrix {

namespace {
constexpr int kMidiPort = 0;
constexpr int kMidiChannels = 16;
}  // namespace

// The sixteen channels of MIDI input port 0 as rows; a device for every input port present (the
// rows of the others' controls are added as links name them), each found by its port's name.
ControllerKind midiKind() {
    ControllerKind kind;
    kind.name = "midi";
    for (int n = 1; n <= kMidiChannels; ++n) {
        kind.rows.push_back({"MIDI " + std::to_string(kMidiPort) + ", Channel " + std::to_string(n),
                             kMidiDevice, kMidiPort, n, "midi" + std::to_string(n) + ".bmp", 1});
    }
    kind.devices = 1;  // port 0, whether present or not, as its rows are always there
    kind.names = std::make_shared<DeviceNames>([] { return listMidiInputPorts(); }, samePortName);
    kind.makeDevice = [names = std::weak_ptr<DeviceNames>(kind.names)](int index) {
        const auto known = names.lock();
        return std::make_unique<MidiDevice>(index, MidiBackend::automatic,
                                            known ? known->nameOf(index) : std::string());
    };
    // A look makes a MIDI client (ALSA or JACK) for a moment: not every second.
    kind.probe = [names = std::weak_ptr<DeviceNames>(kind.names)](int index) {
        const auto known = names.lock();
        return probeMidiInput(static_cast<unsigned int>(index),
                              known ? known->nameOf(index) : std::string());
    };
    return kind;
}

}  // namespace gantrix
