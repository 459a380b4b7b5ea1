/*
 * Applies packet text to the scene: a log is split into lines, each packet is decoded into
 * records, and the records are applied in order, so a later one for the same target wins. Joint
 * records write values directly; the others are compared with the caller's CommandMemory, which
 * must be kept from cycle to cycle for repeats to stay silent. applyPacket starts with an empty
 * memory each time and drops the captions.
 */
#include "preview/scene/packets.h"

#include <algorithm>
#include <cstdio>

#include "controller/engine/decode_packet.h"
#include "controller/mapping/target_numbering.h"

namespace gantrix::preview {

namespace {

constexpr std::string_view kLogHeader = "logfile started!";

// The pointer leads into scene.puppets and holds only while that vector is not resized.
PuppetView* puppetAt(PreviewScene& scene, int32_t place) {
    if (place < 0 || static_cast<std::size_t>(place) >= scene.puppets.size()) {
        return nullptr;
    }
    return &scene.puppets[static_cast<std::size_t>(place)];
}

// %g drops trailing zeros, so 100.0 reads "100" and -20.5 stays "-20.5"; it keeps six significant
// digits.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

std::string captionOf(const CommandRecord& record, const PreviewScene& scene) {
    const std::string value = ": " + number(record.value);
    switch (record.a) {
        case kPlayAnimation: {
            std::string owner = "puppet " + std::to_string(record.b);
            // A puppet out of range or without a name is called by its number, as in "puppet 7".
            if (record.b >= 0 && static_cast<std::size_t>(record.b) < scene.puppets.size() &&
                !scene.puppets[static_cast<std::size_t>(record.b)].name.empty()) {
                owner = scene.puppets[static_cast<std::size_t>(record.b)].name;
            }
            return "Animation " + std::to_string(record.c) + " of " + owner + value;
        }
        case kPlaySound:
            return "Sound " + std::to_string(record.b) + value;
        case kCameraView:
            return "Camera view " + std::to_string(record.b) + value;
        case kMoveCamera:
            return std::string(record.b == 0 ? "Camera turn " : "Camera move ") +
                   std::to_string(record.c) + value;
        case kChangeScene:
            return "Change of scene" + value;
        default:
            return {};
    }
}

void applyRecords(const Batch& records, PreviewScene& scene, CommandMemory& memory, double seconds,
                  std::vector<std::string>& captions) {
    for (const CommandRecord& record : records) {
        if (record.a == kRotateJoint || record.a == kTranslateJoint) {
            PuppetView* puppet = puppetAt(scene, record.b);
            if (puppet == nullptr) {
                continue;
            }
            // Matches by id, not place: with ids 4 and 2, a record for id 2 sets values[1]. The
            // double bound guards against lists of different length, and the first match ends the
            // search.
            for (std::size_t j = 0; j < puppet->joints.size() && j < puppet->values.size(); ++j) {
                if (puppet->joints[j].id == record.c) {
                    puppet->values[j] = static_cast<float>(record.value);
                    break;
                }
            }
            continue;
        }
        if (record.a == kChangeLight) {
            continue;
        }
        // An unseen target counts as having been at 0 and as changed, so a first value above 0
        // starts an animation and a first value of 0 is still captioned.
        double before = 0.0;
        bool changed = true;
        auto seen = std::find_if(memory.last.begin(), memory.last.end(), [&](const auto& r) {
            return r.a == record.a && r.b == record.b && r.c == record.c;
        });
        if (seen == memory.last.end()) {
            memory.last.push_back(record);
        } else {
            // The old value must be read before it is overwritten, as the rise check below needs
            // it.
            before = seen->value;
            changed = seen->value != record.value;
            seen->value = record.value;
        }
        if (!changed) {
            continue;
        }
        // Only a rise from 0 or below starts playing: in 100, 100, 0, 50 the first and the last
        // do. Going from 50 to 80 is captioned but doesn't restart it.
        if (record.a == kPlayAnimation && before <= 0.0 && record.value > 0.0) {
            PuppetView* puppet = puppetAt(scene, record.b);
            if (puppet != nullptr && record.c >= 0 &&
                static_cast<std::size_t>(record.c) < puppet->model.animations.size()) {
                puppet->animation = record.c;
                puppet->animationStart = seconds;
            }
        }
        const std::string caption = captionOf(record, scene);
        if (!caption.empty()) {
            captions.push_back(caption);
        }
    }
}

bool applyPacket(std::string_view packet, PreviewScene& scene) {
    // Decoding comes before any change, so a malformed packet leaves the scene as it was.
    const auto batch = decodePacket(packet);
    if (!batch) {
        return false;
    }
    CommandMemory memory;
    std::vector<std::string> captions;
    applyRecords(*batch, scene, memory, 0.0, captions);
    return true;
}

bool applyPacketLog(std::string_view text, const std::string& file, PreviewScene& scene,
                    std::string& problem) {
    // Blank and header lines are counted too, so the number in `problem` matches the file.
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // On a last line without a line break, end is npos and substr takes all that remains.
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line == kLogHeader) {
            continue;
        }
        // Packets from the lines before a wrong one stay applied.
        if (!applyPacket(line, scene)) {
            problem = file + ":" + std::to_string(number) + ": not a packet: " + std::string(line);
            return false;
        }
    }
    return true;
}

}  // namespace gantrix::preview
