#pragma once

#include <string>
#include <string_view>

// Vector texts of the RGM and SSF formats: three component texts joined by "," (X, Y, Z). The
// components are kept as typed; nothing is trimmed or parsed, except by ScanVectorText.
namespace toblins {

inline std::string JoinVector(std::string_view x, std::string_view y, std::string_view z) {
    std::string text;
    text.reserve(x.size() + y.size() + z.size() + 2);
    text.append(x).append(",").append(y).append(",").append(z);
    return text;
}

// Splits at the first two commas: X before the first, Y between them, Z all the rest (further
// commas stay in Z). False, with the outputs untouched, when the text has fewer than two commas.
inline bool SplitVector(std::string_view text, std::string& x, std::string& y, std::string& z) {
    const auto first = text.find(',');
    if (first == std::string_view::npos) {
        return false;
    }
    const auto second = text.find(',', first + 1);
    if (second == std::string_view::npos) {
        return false;
    }
    x = text.substr(0, first);
    y = text.substr(first + 1, second - first - 1);
    z = text.substr(second + 1);
    return true;
}

// Reads a vector text as the controller does, with the C library's "%f,%f,%f" scan in the "C"
// locale: blanks before each number are skipped, a "," must follow the first and the second
// number directly, anything after the third is ignored, and an exponent without digits is taken
// as part of its number ("1e,2,3" and "1e+,2,3" read as 1, 2, 3). True, with the three numbers,
// only when all three were read; the outputs are left alone otherwise. Defined in
// number_text.cpp.
bool ScanVectorText(std::string_view text, float& x, float& y, float& z);

}  // namespace toblins
