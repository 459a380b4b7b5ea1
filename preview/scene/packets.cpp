#include "preview/scene/packets.h"

#include "controller/engine/decode_packet.h"
#include "controller/mapping/target_numbering.h"

namespace gantrix::preview {

namespace {

constexpr std::string_view kLogHeader = "logfile started!";

}  // namespace

bool applyPacket(std::string_view packet, PreviewScene& scene) {
    const auto batch = decodePacket(packet);
    if (!batch) {
        return false;
    }
    for (const CommandRecord& record : *batch) {
        if (record.a != kRotateJoint && record.a != kTranslateJoint) {
            continue;
        }
        if (record.b < 0 || static_cast<std::size_t>(record.b) >= scene.puppets.size()) {
            continue;
        }
        PuppetView& puppet = scene.puppets[static_cast<std::size_t>(record.b)];
        for (std::size_t j = 0; j < puppet.joints.size() && j < puppet.values.size(); ++j) {
            if (puppet.joints[j].id == record.c) {
                puppet.values[j] = static_cast<float>(record.value);
                break;
            }
        }
    }
    return true;
}

bool applyPacketLog(std::string_view text, const std::string& file, PreviewScene& scene,
                    std::string& problem) {
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line == kLogHeader) {
            continue;
        }
        if (!applyPacket(line, scene)) {
            problem = file + ":" + std::to_string(number) + ": not a packet: " + std::string(line);
            return false;
        }
    }
    return true;
}

}  // namespace gantrix::preview
