#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// How number texts of the show files read: the controller reads them so, and the file manager
// stores only texts that read back as the number the user meant. Never dependent on the process
// locale: the window toolkit switches the process to the user's locale, whose decimal separator
// may be a comma, while the files always use a point.
namespace filerules {

// Three floats, X, Y, Z, as the scene and mapping files store their vectors.
struct Vector3f {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// The standard decimal text-to-integer conversion: leading blanks and one sign allowed, reading
// stops at the first non-digit, a text that does not start with a number gives 0. A value beyond
// the 32-bit range gives the nearest 32-bit limit. Callers that keep 16 bits take the low 16 bits.
int32_t readInteger(std::string_view text);

// The "%f" scan of the C library: skips leading blanks and reads the floating-point number there
// (sign, decimals, exponent, also "inf", "nan" and hexadecimal; an exponent without digits, as in
// "1e" or "1e+", is taken and the number read without it). `consumed` is the number of bytes
// taken, blanks included. False, leaving both alone, when the text does not start with a number.
bool scanFloat(std::string_view text, float& value, std::size_t& consumed);

// The "%f,%f,%f" scan of the C library: three numbers as for scanFloat, each of the first two
// followed directly by ",". Blanks before a number are skipped, a blank before a comma is not;
// anything after the third number is ignored; "1e,2,3" and "1e+,2,3" read as 1, 2, 3. True only
// when all three numbers were read; `vector` is left alone otherwise.
bool scanVector(std::string_view text, Vector3f& vector);

// True when scanFloat reads the whole text as one finite number ("-90.00001", " 2.5", "1e3");
// false for "abc", "30abc", "", "1 ", "nan" or "1e99" (beyond a float).
bool isNumberText(std::string_view text);

// True when the text is a UDP port that readInteger reads as itself: decimal digits only, 1 to
// 65535.
bool isPortText(std::string_view text);

}  // namespace filerules
