/*
 * Parses a packet by consuming it from the front: each reader takes one number and its separator
 * off the view, and decodePacket() repeats this until nothing is left between the braces. One
 * failure discards the records already read. "{1:2:3:0.5;}" gives one record, while "{}" gives an
 * empty batch, which is not the same as nothing.
 */
#include "controller/engine/decode_packet.h"

#include <charconv>
#include <cmath>

namespace gantrix {
namespace {

bool readInt(std::string_view& text, int32_t& number, char separator) {
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The end is tested before *ptr is read, as the number may be the last thing in the text.
    if (ec != std::errc() || ptr == text.data() + text.size() || *ptr != separator)
        return false;
    text.remove_prefix(static_cast<size_t>(ptr - text.data()) + 1);
    return true;
}

bool readValue(std::string_view& text, double& value) {
    const auto [ptr, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (ec != std::errc() || ptr == text.data() + text.size() || *ptr != ';')
        return false;
    // from_chars also accepts "inf" and "nan", which are refused here.
    if (!std::isfinite(value))
        return false;
    text.remove_prefix(static_cast<size_t>(ptr - text.data()) + 1);
    return true;
}

}  // namespace

std::optional<Batch> decodePacket(std::string_view packet) {
    if (packet.size() < 2 || packet.front() != '{' || packet.back() != '}')
        return std::nullopt;
    std::string_view body = packet.substr(1, packet.size() - 2);
    Batch batch;
    while (!body.empty()) {
        CommandRecord record;
        if (!readInt(body, record.a, ':') || !readInt(body, record.b, ':') ||
            !readInt(body, record.c, ':') || !readValue(body, record.value)) {
            return std::nullopt;
        }
        batch.push_back(record);
    }
    return batch;
}

}  // namespace gantrix
