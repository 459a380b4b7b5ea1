/*
 * Turns one datagram of Open Sound Control data into text, or into a warning line when a check
 * fails. describeOscDatagram hands the bytes to describePacket, which passes a message to
 * messageText and calls itself for each element of a bundle. An OscReader walks each message or
 * bundle body once from front to back, so reads must follow the order on the wire. A failed read
 * travels up as nullopt or false, and one bad element rejects the whole datagram. Characters taken
 * from the wire go through escapedBytes first.
 */
#include "tools/osc_monitor_format.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "tools/monitor_format.h"

namespace gantrix {
namespace {

// The length is given because the zero belongs to the tag. Built from the literal alone, the view
// would have 7 bytes and the time tag would be read one byte early.
constexpr std::string_view kBundleTag("#bundle\0", 8);
// The outermost bundle has depth 0, so bundles at depths 0 to 7 are followed. This bounds the
// recursion of describePacket.
constexpr int kMaxDepth = 8;  // nested bundles deeper than this are refused, not followed

// Reads the big-endian OSC data of one datagram; every read checks the bytes left.
class OscReader {
public:
    explicit OscReader(std::string_view bytes) : bytes_(bytes) {}

    bool atEnd() const { return at_ == bytes_.size(); }
    size_t left() const { return bytes_.size() - at_; }

    std::optional<uint32_t> u32() {
        if (left() < 4)
            return std::nullopt;
        uint32_t value = 0;
        // The uint8_t cast stops a byte of 0x80 or more from being sign-extended over the bits
        // already read. Bytes 00 00 01 02 give 258.
        for (int i = 0; i < 4; ++i) value = (value << 8) | uint8_t(bytes_[at_ + size_t(i)]);
        at_ += 4;
        return value;
    }
    std::optional<uint64_t> u64() {
        const auto high = u32();
        const auto low = high ? u32() : std::nullopt;
        if (!low)
            return std::nullopt;
        return (uint64_t(*high) << 32) | *low;
    }
    // A zero-terminated string padded with zeros to a multiple of four bytes.
    std::optional<std::string> string() {
        const size_t end = bytes_.find('\0', at_);
        if (end == std::string_view::npos)
            return std::nullopt;
        std::string text(bytes_.substr(at_, end - at_));
        // Rounds up to the next multiple of four after the terminator: a zero at offset 2 gives 4,
        // one at offset 4 gives 8. This counts from the start of the view, so it relies on the
        // other reads also moving in steps of four.
        const size_t next = (end + 4) & ~size_t(3);
        if (next > bytes_.size())
            return std::nullopt;
        at_ = next;
        return text;
    }
    std::optional<std::string_view> bytes(size_t count) {
        if (left() < count)
            return std::nullopt;
        const std::string_view taken = bytes_.substr(at_, count);
        at_ += count;
        return taken;
    }

private:
    std::string_view bytes_;
    // Stays at or below bytes_.size(), since reads check before they advance; otherwise left()
    // would wrap to a huge number.
    size_t at_ = 0;
};

std::string timeTagText(uint64_t tag) {
    if (tag == 1)
        return "immediately";
    char text[40];
    // The low half counts fractions of 1/2^32 second, so 0x80000000 prints as 500000000
    // nanoseconds. The product stays below 2^62 and cannot overflow 64 bits.
    std::snprintf(text, sizeof text, "at %u.%09u", unsigned(tag >> 32),
                  unsigned((tag & 0xFFFFFFFFu) * 1000000000ull >> 32));
    return text;
}

// One argument's text, or nothing when its data is missing or its type unknown.
std::optional<std::string> argumentText(char type, OscReader& in) {
    char text[64];
    switch (type) {
        case 'i':
        case 'c':
        case 'r':
        case 'm': {
            const auto value = in.u32();
            if (!value)
                return std::nullopt;
            if (type == 'i')
                return std::to_string(int32_t(*value));
            if (type == 'c')
                return std::string("'") + escapedBytes(std::string(1, char(*value & 0xFF))) + "'";
            std::snprintf(text, sizeof text, "0x%08X", *value);
            return text;
        }
        case 'f': {
            const auto bits = in.u32();
            if (!bits)
                return std::nullopt;
            float value = 0;
            // Copies the bit pattern rather than converting the number: 0x41480000 becomes 12.5.
            std::memcpy(&value, &*bits, sizeof value);
            std::snprintf(text, sizeof text, "%g", double(value));
            return text;
        }
        case 'h':
        case 'd':
        case 't': {
            const auto bits = in.u64();
            if (!bits)
                return std::nullopt;
            if (type == 'h')
                return std::to_string(int64_t(*bits));
            if (type == 't')
                return timeTagText(*bits);
            double value = 0;
            std::memcpy(&value, &*bits, sizeof value);
            std::snprintf(text, sizeof text, "%g", value);
            return text;
        }
        case 's':
        case 'S': {
            const auto value = in.string();
            if (!value)
                return std::nullopt;
            return "\"" + escapedBytes(*value) + "\"";
        }
        case 'b': {
            const auto size = in.u32();
            // The data is padded to a multiple of four, so a blob of 5 bytes takes 8 from the
            // reader while the text still reports 5.
            const auto data = size ? in.bytes((size_t(*size) + 3) & ~size_t(3)) : std::nullopt;
            if (!data)
                return std::nullopt;
            return "blob of " + std::to_string(*size) + " bytes";
        }
        case 'T':
            return "true";
        case 'F':
            return "false";
        case 'N':
            return "nil";
        case 'I':
            return "infinitum";
        default:
            // The length of an unknown type's data is not known, so the arguments after it could
            // not be located either.
            return std::nullopt;
    }
}

// "ADDRESS ,TYPES ARG ARG ..." of one message, or nothing when it is not well-formed.
std::optional<std::string> messageText(std::string_view bytes) {
    OscReader in(bytes);
    const auto address = in.string();
    if (!address || address->empty() || (*address)[0] != '/')
        return std::nullopt;
    std::string text = escapedBytes(*address);
    if (in.atEnd())
        return text;  // an old-style message without type tags or arguments
    const auto types = in.string();
    if (!types || types->empty() || (*types)[0] != ',')
        return std::nullopt;
    text += " " + escapedBytes(*types);
    for (size_t i = 1; i < types->size(); ++i) {
        const char type = (*types)[i];
        if (type == '[' || type == ']')
            continue;  // array brackets carry no data
        const auto argument = argumentText(type, in);
        if (!argument)
            return std::nullopt;
        text += " " + *argument;
    }
    // Bytes left over mean that the type tags and the data disagree.
    if (!in.atEnd())
        return std::nullopt;
    return text;
}

// The head text and the indented message lines of one packet (a bundle or a message).
bool describePacket(std::string_view bytes, int depth, std::string& head, std::string& lines) {
    const std::string indent(size_t(4 * (depth + 1)), ' ');
    if (!bytes.starts_with(kBundleTag)) {
        const auto text = messageText(bytes);
        if (!text)
            return false;
        head = "OSC message";
        // head and lines are written only on success, here and at the end of the bundle branch, so
        // a caller sees them unchanged after false.
        lines += indent + *text + "\n";
        return true;
    }
    if (depth >= kMaxDepth)
        return false;
    OscReader in(bytes.substr(kBundleTag.size()));
    const auto tag = in.u64();
    if (!tag)
        return false;
    size_t messages = 0;
    std::string inner;
    while (!in.atEnd()) {
        const auto size = in.u32();
        // The multiple of four keeps the padding arithmetic valid inside the element. A size of
        // zero passes here but is refused by the nested call, as an empty view holds no address.
        const auto element = size && *size % 4 == 0 ? in.bytes(*size) : std::nullopt;
        if (!element)
            return false;
        std::string elementHead;
        std::string elementLines;
        if (!describePacket(*element, depth + 1, elementHead, elementLines))
            return false;
        // The head text also tells a message from a nested bundle, so this literal must match the
        // one set above.
        if (elementHead == "OSC message") {
            ++messages;
            // The nested call indented for depth + 1. At depth 0 that is 8 spaces, and dropping 4
            // leaves the 4 of this bundle's own level.
            inner += elementLines.substr(4);  // a message of this bundle stands at its level
        } else {
            inner += indent + elementHead + "\n" + elementLines;
        }
    }
    // Counts direct messages only; those in a nested bundle appear in that bundle's own head.
    head = "OSC bundle, " + timeTagText(*tag) + ", " + std::to_string(messages) + " message" +
           (messages == 1 ? "" : "s");
    lines += inner;
    return true;
}

}  // namespace

std::string describeOscDatagram(std::string_view arrivalTime, std::string_view sender,
                                std::string_view datagram) {
    std::string out = std::string(arrivalTime) + "  " + std::string(sender) + "  ";
    std::string head;
    std::string lines;
    // An empty datagram passes the size test but fails in describePacket, so it is reported as NOT
    // OSC (0 bytes).
    if (datagram.size() % 4 != 0 || !describePacket(datagram, 0, head, lines)) {
        out += "NOT OSC (" + std::to_string(datagram.size()) +
               " bytes): " + escapedBytes(datagram) + "\n";
        return out;
    }
    return out + head + "\n" + lines;
}

}  // namespace gantrix
