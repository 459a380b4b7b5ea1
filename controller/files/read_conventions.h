#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The conversions every controller file reader uses to turn attribute texts into record fields.
// They never depend on the process locale: the window toolkit switches the process to the user's
// locale, whose decimal separator may be a comma, while the files always use a point.
namespace gantrix {

// Three floats, X, Y, Z, as the scene and mapping files store their vectors.
struct Vector3f {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// The standard decimal text-to-integer conversion: leading blanks and one sign allowed, reading
// stops at the first non-digit, a text that does not start with a number gives 0. A value beyond
// the 32-bit range gives the nearest 32-bit limit. Callers that keep 16 bits take the low 16 bits.
int32_t decimalValue(std::string_view text);

// The "%f" scan of the C library: skips leading blanks and reads the floating-point number there
// (sign, decimals, exponent, also "inf" and "nan"; an exponent without digits, as in "1e" or
// "1e+", is taken and the number read without it). Returns false, leaving `value` alone, when the
// text does not start with a number.
bool scanFloat(std::string_view text, float& value);

// The "%f,%f,%f" scan of the C library: three numbers as for scanFloat, each of the first two
// followed directly by ",". Blanks before a number are skipped, a blank before a comma is not;
// anything after the third number is ignored; "1e,2,3" and "1e+,2,3" read as 1, 2, 3. Returns true
// only when all three numbers were read; `vector` is left alone otherwise.
bool scanVector(std::string_view text, Vector3f& vector);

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
