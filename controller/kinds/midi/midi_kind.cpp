#include <string>

#include "controller/input/input_event.h"
#include "controller/input/midi_device.h"
#include "controller/kinds/default_kinds.h"

namespace gantrix {

namespace {
constexpr int kMidiPort = 0;
constexpr int kMidiChannels = 16;
}  // namespace

// The sixteen channels of MIDI input port 0.
ControllerKind midiKind() {
    ControllerKind kind;
    kind.name = "midi";
    for (int n = 1; n <= kMidiChannels; ++n) {
        kind.rows.push_back({"MIDI " + std::to_string(kMidiPort) + ", Channel " + std::to_string(n),
                             kMidiDevice, kMidiPort, n, "midi" + std::to_string(n) + ".bmp", 1});
    }
    kind.devices = 1;
    kind.makeDevice = [](int) { return std::make_unique<MidiDevice>(kMidiPort); };
    // A look makes a MIDI client (ALSA or JACK) for a moment: not every second.
    kind.probe = [](int) { return probeMidiInput(kMidiPort); };
    return kind;
}

}  // namespace gantrix
