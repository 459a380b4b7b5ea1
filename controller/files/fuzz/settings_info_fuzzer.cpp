// libFuzzer target: SettingsInfo::Read on arbitrary bytes in memory, the links restored into a
// mapping table (every shaping usable, named ports renumbered), and for a file that reads, the
// Save path: scene name set, links added with a shaping and a port name read from the file, the
// saved text read back to the same shaping and name.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "controller/engine/mapping_table.h"
#include "controller/files/fuzz/fuzz_input.h"
#include "controller/files/settings_info.h"
#include "controller/input/midi_control.h"

namespace {

// The reader knows no kind of its own: a kind of MIDI's type whose links carry a control and a
// device name, as the program's MIDI kind does.
const std::vector<gantrix::ControllerKind>& kinds() {
    static const std::vector<gantrix::ControllerKind> made = [] {
        gantrix::ControllerKind midi;
        midi.type = gantrix::kMidiDevice;
        midi.linkAttributes = {
            {"control",
             [](const gantrix::StoredControl& link) {
                 return gantrix::MidiControl::fromCode(link.control).text();
             },
             [](std::string_view text, gantrix::StoredControl& link) -> const char* {
                 const auto found = gantrix::MidiControl::parse(text);
                 if (!found)
                     return "is not a MIDI control";
                 link.control = found->code();
                 return nullptr;
             }},
            {"port", [](const gantrix::StoredControl& link) { return link.device; },
             [](std::string_view text, gantrix::StoredControl& link) -> const char* {
                 link.device = text;
                 return nullptr;
             }}};
        return std::vector<gantrix::ControllerKind>{midi};
    }();
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gantrix::SettingsInfo settings("input.gxs", kinds());
    settings.useText(gantrix::fuzzing::asText(data, size));
    if (!settings.Read()) {
        if (settings.NumPuppets() != 0 || !settings.GetSceneFile().empty())
            std::abort();
        return 0;
    }
    if (settings.GetSceneFile().size() > gantrix::gxs::kSceneFileWidth)
        std::abort();
    // The first port name found, and every name within its width and on a MIDI map.
    std::string carriedPort;
    for (int bucket = 0; bucket < settings.NumPuppets(); ++bucket) {
        for (int position = 0; position < settings.NumMaps(bucket); ++position) {
            gantrix::MapRecord map;
            if (!settings.GetMap(bucket, position, map))
                std::abort();
            if (map.port.size() > gantrix::gxs::kPortNameWidth ||
                (!map.port.empty() && map.type != gantrix::kMidiDevice))
                std::abort();
            if (carriedPort.empty())
                carriedPort = map.port;
        }
    }
    gantrix::MappingTable restored;
    const size_t inserted = settings.RestoreLinks(restored, [](const gantrix::MapRecord& map) {
        if (map.port.empty())
            std::abort();  // only maps that name their port are renumbered
        return static_cast<uint16_t>(map.port.size() % 256);
    });
    if (inserted != restored.size())
        std::abort();
    // Whatever the file says, a restored shaping is one the polling thread can apply, and the
    // first one found must come back unchanged from a save.
    gantrix::Shaping carried;
    for (const auto& [key, target] : restored) {
        const gantrix::Shaping shaping = restored.shaping(key);
        if (!gantrix::validShaping(shaping))
            std::abort();
        if (carried.isIdentity())
            carried = shaping;
    }

    // A few links with small objects, so that the buckets stay few and every run stays quick.
    gantrix::MappingTable links;
    links.insert(gantrix::InputKey(1, 0, 0), gantrix::TargetKey(0, 2, 3));
    links.insert(gantrix::InputKey(-1, 0, 0), gantrix::TargetKey(5, 0, 0));
    links.setShaping(gantrix::InputKey(1, 0, 0), carried);
    const gantrix::InputKey midi(gantrix::kMidiDevice, 3, 1);
    links.insert(midi, gantrix::TargetKey(0, 1, 0));
    const gantrix::DeviceNaming naming = [&](const gantrix::InputKey& key) {
        return key == midi ? carriedPort : std::string("joystick");
    };
    if (!settings.SetSceneFile("show.ssf") || !settings.AddLinks(links, naming))
        std::abort();
    const std::optional<std::string> saved = settings.documentText();
    if (!saved)
        std::abort();
    gantrix::SettingsInfo again("again.gxs", kinds());
    again.useText(*saved);
    if (!again.Read() || again.GetSceneFile() != "show.ssf")
        std::abort();
    // The file's own maps come first there and keep their controllers, so the shaping's round
    // trip is checked on a setting that holds only the new links.
    gantrix::SettingsInfo fresh("fresh.gxs", kinds());
    if (!fresh.StartEmpty() || !fresh.AddLinks(links, naming))
        std::abort();
    const std::optional<std::string> freshText = fresh.documentText();
    if (!freshText)
        std::abort();
    gantrix::SettingsInfo reread("reread.gxs", kinds());
    reread.useText(*freshText);
    gantrix::MappingTable rereadLinks;
    if (!reread.Read() || reread.RestoreLinks(rereadLinks) != links.size() ||
        rereadLinks.shaping(gantrix::InputKey(1, 0, 0)) != carried)
        std::abort();
    // Only the MIDI link stores a name, and it is the one given.
    for (int position = 0; position < reread.NumMaps(1); ++position) {
        gantrix::MapRecord map;
        reread.GetMap(1, position, map);
        if (map.port != (map.type == gantrix::kMidiDevice ? carriedPort : std::string()))
            std::abort();
    }
    return 0;
}
