#include "controller/files/read_conventions.h"

#include <locale.h>
#include <clocale>
#include <cstdlib>
#include <limits>
#include <string>

namespace gantrix {
namespace {

locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One "%f" conversion at `*cursor` of a terminated text; moves the cursor past the number.
bool scanOne(const char*& cursor, float& value) {
    char* end = nullptr;
    const float scanned = strtof_l(cursor, &end, cLocale());
    if (end == cursor)
        return false;
    cursor = end;
    value = scanned;
    return true;
}

}  // namespace

int32_t decimalValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulated as a magnitude in 64 bits and clamped once it leaves the 32-bit range, so that
    // no number of digits can overflow.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > kLimit)
            magnitude = kLimit;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

bool scanFloat(std::string_view text, float& value) {
    const std::string terminated(text);
    const char* cursor = terminated.c_str();
    return scanOne(cursor, value);
}

bool scanVector(std::string_view text, Vector3f& vector) {
    const std::string terminated(text);
    const char* cursor = terminated.c_str();
    Vector3f scanned;
    if (!scanOne(cursor, scanned.x) || *cursor++ != ',')
        return false;
    if (!scanOne(cursor, scanned.y) || *cursor++ != ',')
        return false;
    if (!scanOne(cursor, scanned.z))
        return false;
    vector = scanned;
    return true;
}

size_t utf8FitLength(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text.size();
    size_t cut = maxBytes;
    // The byte at `cut` is the first one left out; while it continues a character, that character
    // started before the cut and has to go entirely.
    for (int step = 0; step < 3 && cut > 0; ++step) {
        if ((static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80)
            break;
        --cut;
    }
    if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        return maxBytes;
    return cut;
}

}  // namespace gantrix
