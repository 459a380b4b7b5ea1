#include <memory>
#include <string>

#include "controller/input/input_event.h"
#include "controller/input/midi_control.h"
#include "controller/input/midi_device.h"
#include "controller/kinds/default_kinds.h"
#include "formats/gxs_names.h"

namespace gantrix {

namespace {
constexpr int kMidiPort = 0;
constexpr int kMidiChannels = 16;

// "MIDI 0, Channel 1"; a row of one of the channel's controls adds its name ("..., CC 21").
std::string rowText(int port, int channel) {
    return "MIDI " + std::to_string(port) + ", Channel " + std::to_string(channel);
}

ControllerRow channelRow(int port, int channel) {
    return {rowText(port, channel),
            kMidiDevice,
            port,
            channel,
            "midi" + std::to_string(channel) + ".bmp",
            1};
}

// A control a link names (control="cc21") and the name of the port its device numbered when the
// link was saved (port="..."), by which the port is found again when the numbering has changed.
std::vector<LinkAttribute> linkAttributes() {
    LinkAttribute control{
        formats::gxs::kControl,
        [](const StoredControl& link) { return MidiControl::fromCode(link.control).text(); },
        [](std::string_view text, StoredControl& link) -> const char* {
            const auto found = MidiControl::parse(text);
            if (!found)
                return "is not a MIDI control";
            link.control = found->code();
            return nullptr;
        }};
    LinkAttribute port{formats::gxs::kPort, [](const StoredControl& link) { return link.device; },
                       [](std::string_view text, StoredControl& link) -> const char* {
                           link.device = text;
                           return nullptr;
                       }};
    return {control, port};
}

}  // namespace

// The sixteen channels of MIDI input port 0 as rows; a device for every input port present (the
// rows of the others' controls are added as links name them), each found by its port's name.
// Any message learns its channel's control, so a fader of a control surface is learned as its
// control change, not as its whole channel.
ControllerKind midiKind() {
    ControllerKind kind;
    kind.name = "midi";
    kind.type = kMidiDevice;
    for (int n = 1; n <= kMidiChannels; ++n) kind.rows.push_back(channelRow(kMidiPort, n));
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
    kind.moved = [](const InputEvent&, float) { return true; };
    kind.learnsControl = true;
    // Both halves of a 14-bit pair moving (CC n and CC n+32, either first): the pair.
    kind.finer = [](uint16_t found, uint16_t moved) -> uint16_t {
        using Kind = MidiControl::Kind;
        const MidiControl a = MidiControl::fromCode(found);
        const MidiControl b = MidiControl::fromCode(moved);
        if (a.kind != Kind::cc || b.kind != Kind::cc || a.number >= 2 * MidiControl::kPairs ||
            a.number % MidiControl::kPairs != b.number % MidiControl::kPairs ||
            a.number == b.number)
            return 0;
        return MidiControl{Kind::cc14, static_cast<uint8_t>(a.number % MidiControl::kPairs)}.code();
    };
    // A channel of another port than the fixed rows' (channels are 1 to 16), or one control of
    // any channel.
    kind.rowFor = [](int32_t port, int32_t channel, uint16_t code) -> std::optional<ControllerRow> {
        if (code == 0) {
            if (channel < 1 || channel > kMidiChannels)
                return std::nullopt;
            return channelRow(port, channel);
        }
        const MidiControl control = MidiControl::fromCode(code);
        ControllerRow row = channelRow(port, channel);
        row.text += ", " + control.rowText();
        row.control = control.code();
        return row;
    };
    kind.linkAttributes = linkAttributes();
    return kind;
}

}  // namespace gantrix
