#pragma once

#include <cstddef>
#include <string_view>

// The numbers of the formats as the controller reads them (the rules both programs share, in
// filerules/number_text.h): limits with the C library's "%f" scan, vectors with "%f,%f,%f", the
// server port with the decimal text-to-integer conversion.
// The editors store texts as typed; these say which texts the controller can read as the number
// the user meant. All of them read in the "C" locale, whatever locale the program runs in.
namespace toblins {

// The C library's "%f" scan of `text`: true and the number when the text starts (after blanks)
// with one; `consumed` is then the number of bytes the scan took. The scan takes what it can of
// a number's form, also an exponent without digits ("1e" and "1e+" read as 1, all taken).
bool ScanFloatText(std::string_view text, float& value, std::size_t& consumed);

// True when the scan reads the whole text as one finite number ("-90.00001", " 2.5", "1e3");
// false for "abc", "30abc", "", "1 ", "nan" or "1e99" (beyond a float).
bool IsNumberText(std::string_view text);

// True when the text is a UDP port: decimal digits only, 1 to 65535.
bool IsPortText(std::string_view text);

}  // namespace toblins
