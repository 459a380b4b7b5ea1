// libFuzzer target: SettingsInfo::Read on arbitrary bytes in memory, the links restored into a
// mapping table, and for a file that reads, the Save path: scene name set, links added, the saved
// text read back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "controller/engine/mapping_table.h"
#include "controller/files/fuzz/fuzz_input.h"
#include "controller/files/settings_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gantrix::SettingsInfo settings("input.gxs");
    settings.useText(gantrix::fuzzing::asText(data, size));
    if (!settings.Read()) {
        if (settings.NumPuppets() != 0 || !settings.GetSceneFile().empty())
            std::abort();
        return 0;
    }
    if (settings.GetSceneFile().size() > gantrix::gxs::kSceneFileWidth)
        std::abort();
    gantrix::MappingTable restored;
    const size_t inserted = settings.RestoreLinks(restored);
    if (inserted != restored.size())
        std::abort();

    // A few links with small objects, so that the buckets stay few and every run stays quick.
    gantrix::MappingTable links;
    links.insert(gantrix::InputKey(1, 0, 0), gantrix::TargetKey(0, 2, 3));
    links.insert(gantrix::InputKey(-1, 0, 0), gantrix::TargetKey(5, 0, 0));
    if (!settings.SetSceneFile("show.ssf") || !settings.AddLinks(links))
        std::abort();
    const std::optional<std::string> saved = settings.documentText();
    if (!saved)
        std::abort();
    gantrix::SettingsInfo again("again.gxs");
    again.useText(*saved);
    if (!again.Read() || again.GetSceneFile() != "show.ssf")
        std::abort();
    return 0;
}
