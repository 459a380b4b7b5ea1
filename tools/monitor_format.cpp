/*
 * Formats one received datagram for the packet monitor. describeDatagram lets decodePacket decide
 * the form: a decoded batch gives the raw text and its records, a failed decode sends the bytes
 * through escapedBytes instead.
 */
#include "tools/monitor_format.h"

#include <cstdio>

#include "controller/engine/decode_packet.h"

namespace gantrix {

std::string escapedBytes(std::string_view bytes) {
    constexpr size_t kShown = 200;
    std::string text;
    for (size_t i = 0; i < bytes.size() && i < kShown; ++i) {
        // Without the unsigned cast, a byte such as 0xFF could be negative and would be
        // sign-extended when passed to snprintf.
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            text += static_cast<char>(c);
        } else {
            // Holds the backslash, the x, two hex digits and the terminating zero.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            text += hex;
        }
    }
    if (bytes.size() > kShown)
        text += "...";
    return text;
}

std::string describeDatagram(std::string_view arrivalTime, std::string_view sender,
                             std::string_view datagram) {
    std::string out = std::string(arrivalTime) + "  " + std::string(sender) + "  ";
    const auto batch = decodePacket(datagram);
    if (!batch) {
        out += "NOT A PACKET (" + std::to_string(datagram.size()) +
               " bytes): " + escapedBytes(datagram) + "\n";
        return out;
    }
    out += std::string(datagram) + "  (" + std::to_string(batch->size()) + " record" +
           (batch->size() == 1 ? "" : "s") + ")\n";
    for (const CommandRecord& r : *batch) {
        char line[160];
        std::snprintf(line, sizeof line, "    a=%d b=%d c=%d value=%.1f\n", r.a, r.b, r.c, r.value);
        out += line;
    }
    return out;
}

}  // namespace gantrix
