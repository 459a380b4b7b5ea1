#include "controller/files/read_conventions.h"

namespace gantrix {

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
