#include "controller/engine/encode_packet.h"

#include <charconv>
#include <cstring>

namespace gantrix {
namespace {

// The longest record text: three 11-character integers, a value of up to 309 digits before the
// point, separators. Any record fits an empty body.
constexpr size_t kMaxRecordText = 3 * 12 + 320;
static_assert(kMaxRecordText <= kMaxPacketBody);

// "%02d": zero-padded to two characters; a minus sign counts towards the width.
char* writeNumber(char* out, char* end, int32_t number) {
    if (number >= 0 && number < 10)
        *out++ = '0';
    return std::to_chars(out, end, number).ptr;
}

// Writes one record text into `out`; returns its end. `out` has room for kMaxRecordText.
char* writeRecord(char* out, const CommandRecord& record) {
    char* const end = out + kMaxRecordText;
    out = writeNumber(out, end, record.a);
    *out++ = ':';
    out = writeNumber(out, end, record.b);
    *out++ = ':';
    out = writeNumber(out, end, record.c);
    *out++ = ':';
    // Fixed notation with one decimal, rounded as "%.1f" rounds, always with a point.
    out = std::to_chars(out, end, record.value, std::chars_format::fixed, 1).ptr;
    *out++ = ';';
    return out;
}

}  // namespace

size_t encodePacket(std::span<const CommandRecord> records, PacketText& packet) {
    char* const start = packet.chars_.data();
    char* out = start;
    *out++ = '{';
    char* const bodyStart = out;
    size_t taken = 0;
    char record[kMaxRecordText];
    for (const CommandRecord& r : records) {
        const size_t length = static_cast<size_t>(writeRecord(record, r) - record);
        if (static_cast<size_t>(out - bodyStart) + length > kMaxPacketBody)
            break;
        std::memcpy(out, record, length);
        out += length;
        ++taken;
    }
    *out++ = '}';
    packet.length_ = static_cast<size_t>(out - start);
    return taken;
}

std::string recordText(const CommandRecord& record) {
    char text[kMaxRecordText];
    return std::string(text, writeRecord(text, record));
}

}  // namespace gantrix
