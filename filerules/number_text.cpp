#include "filerules/number_text.h"

#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace filerules {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Puts the "C" locale in force for this thread while it lives, so that the C library's scan
// reads a point as the decimal separator whatever locale the program runs in.
class CLocaleScope {
public:
    CLocaleScope() {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        previous_ = c != static_cast<locale_t>(0) ? uselocale(c) : static_cast<locale_t>(0);
    }
    ~CLocaleScope() {
        if (previous_ != static_cast<locale_t>(0)) {
            uselocale(previous_);
        }
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_;
};

// A plain decimal number at `at` (after blanks): an optional sign, digits with at most one point,
// and at least one digit, followed by neither an exponent nor a hexadecimal "x". For such a number
// the C library's "%f" scan takes exactly these characters and converts them with strtof, rounding
// to nearest; from_chars does the same without the scan's set-up. False for anything else,
// which the scan itself then reads. `at` moves past the number.
bool plainDecimal(std::string_view text, std::size_t& at, float& value) {
    std::size_t i = at;
    while (i < text.size() && isBlank(text[i])) {
        ++i;
    }
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    std::size_t digits = 0;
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
    if (digits == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'x' || text[i] == 'X')) {
        return false;
    }
    // from_chars rounds to nearest as strtof does, needs no locale, and takes no '+'.
    const char* first = text.data() + start + (text[start] == '+' ? 1 : 0);
    const char* last = text.data() + i;
    float converted = 0;
    const auto [end, error] = std::from_chars(first, last, converted, std::chars_format::fixed);
    if (error != std::errc() || end != last) {
        return false;
    }
    value = converted;
    at = i;
    return true;
}

}  // namespace

int32_t readInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) {
        ++i;
    }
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
        if (magnitude > kLimit) {
            magnitude = kLimit;
        }
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(value);
}

// The C library's own scans, so that every text reads as the format defines: its scan also takes
// an exponent without digits as part of the number ("1e,2,3" reads as 1, 2, 3), where strtof stops
// before the "e". Plain decimal numbers, nearly every one in a file, take the short way above.
bool scanFloat(std::string_view text, float& value, std::size_t& consumed) {
    std::size_t at = 0;
    float plain = 0;
    if (plainDecimal(text, at, plain)) {
        value = plain;
        consumed = at;
        return true;
    }
    const std::string terminated(text);
    const CLocaleScope c;
    float scanned = 0;
    int taken = 0;
    if (std::sscanf(terminated.c_str(), "%f%n", &scanned, &taken) != 1) {
        return false;
    }
    value = scanned;
    consumed = static_cast<std::size_t>(taken);
    return true;
}

bool scanVector(std::string_view text, Vector3f& vector) {
    std::size_t at = 0;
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
    if (std::sscanf(terminated.c_str(), "%f,%f,%f", &scanned.x, &scanned.y, &scanned.z) != 3) {
        return false;
    }
    vector = scanned;
    return true;
}

bool isNumberText(std::string_view text) {
    float value = 0;
    std::size_t consumed = 0;
    return scanFloat(text, value, consumed) && consumed == text.size() && std::isfinite(value);
}

bool isPortText(std::string_view text) {
    if (text.empty() || text.size() > 5) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    const int32_t port = readInteger(text);
    return port >= 1 && port <= 65535;
}

}  // namespace filerules
