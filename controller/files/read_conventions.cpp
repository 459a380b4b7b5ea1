#include "controller/files/read_conventions.h"

#include <locale.h>
#include <charconv>
#include <clocale>
#include <cstdio>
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

// Puts the "C" locale in force for this thread while it lives, so that the C library's scan
// reads a point as the decimal separator whatever locale the program runs in.
class CLocaleScope {
public:
    CLocaleScope() : previous_(uselocale(cLocale())) {}
    ~CLocaleScope() { uselocale(previous_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_;
};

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

// A plain decimal number at `at` (after blanks): an optional sign, digits with at most one point,
// and at least one digit, followed by neither an exponent nor a hexadecimal "x". For such a number
// the C library's "%f" scan takes exactly these characters and converts them with strtof, rounding
// to nearest; from_chars does the same without the scan's set-up. False for anything else,
// which the scan itself then reads. `at` moves past the number.
bool plainDecimal(std::string_view text, size_t& at, float& value) {
    size_t i = at;
    while (i < text.size() && isBlank(text[i])) ++i;
    const size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
            ++digits;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'x' || text[i] == 'X'))
        return false;
    // from_chars rounds to nearest as strtof does, needs no locale, and takes no '+'.
    const char* first = text.data() + start + (text[start] == '+' ? 1 : 0);
    const char* last = text.data() + i;
    float converted = 0;
    const auto [end, error] = std::from_chars(first, last, converted, std::chars_format::fixed);
    if (error != std::errc() || end != last)
        return false;
    value = converted;
    at = i;
    return true;
}

// The C library's own scans, so that every text reads as the format defines: its scan also takes
// an exponent without digits as part of the number ("1e,2,3" reads as 1, 2, 3), where strtof stops
// before the "e". Plain decimal numbers, nearly every one in a file, take the short way above.
bool scanFloat(std::string_view text, float& value) {
    size_t at = 0;
    float plain = 0;
    if (plainDecimal(text, at, plain)) {
        value = plain;
        return true;
    }
    const std::string terminated(text);
    const CLocaleScope c;
    float scanned = 0;
    if (std::sscanf(terminated.c_str(), "%f", &scanned) != 1)
        return false;
    value = scanned;
    return true;
}

bool scanVector(std::string_view text, Vector3f& vector) {
    size_t at = 0;
    Vector3f plain;
    if (plainDecimal(text, at, plain.x) && at < text.size() && text[at++] == ',' &&
        plainDecimal(text, at, plain.y) && at < text.size() && text[at++] == ',' &&
        plainDecimal(text, at, plain.z)) {
        vector = plain;
        return true;
    }
    const std::string terminated(text);
    const CLocaleScope c;
    Vector3f scanned;
    if (std::sscanf(terminated.c_str(), "%f,%f,%f", &scanned.x, &scanned.y, &scanned.z) != 3)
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
