#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "filerules/number_text.h"

// The conversions every controller file reader uses to turn attribute texts into record fields.
// They never depend on the process locale: the window toolkit switches the process to the user's
// locale, whose decimal separator may be a comma, while the files always use a point.
namespace gantrix {

// The number texts read as both programs read them (filerules/number_text.h).
using Vector3f = filerules::Vector3f;

// The standard decimal text-to-integer conversion (filerules::readInteger): a text that does not
// start with a number gives 0, a value beyond 32 bits the nearest limit. Callers that keep 16 bits
// take the low 16 bits.
inline int32_t decimalValue(std::string_view text) {
    return filerules::readInteger(text);
}

// The "%f" scan of the C library (filerules::scanFloat). False, leaving `value` alone, when the
// text does not start with a number.
inline bool scanFloat(std::string_view text, float& value) {
    std::size_t consumed = 0;
    return filerules::scanFloat(text, value, consumed);
}

// The "%f,%f,%f" scan of the C library: `vector` is left alone unless all three numbers were
// read.
using filerules::scanVector;

// How many leading bytes of `text` fit into `maxBytes` without cutting a UTF-8 character in two.
// The cut moves back at most three bytes, so a text that is not valid UTF-8 is still cut near
// `maxBytes`.
size_t utf8FitLength(std::string_view text, size_t maxBytes);

// Copies `text` into a fixed text field of N bytes as a terminated text: at most N - 1 bytes, cut
// at a character boundary. A text of up to N - 1 bytes is held whole.
template <size_t N>
void copyField(char (&field)[N], std::string_view text) {
    static_assert(N > 0);
    const size_t length = utf8FitLength(text, N - 1);
    text.copy(field, length);
    field[length] = '\0';
}

}  // namespace gantrix
