#include "controller/mapping/controllable_part.h"

namespace gantrix {

std::string cutLabel(std::string_view text) {
    if (text.size() <= ControllablePart::kMaxLabel) return std::string(text);
    size_t end = ControllablePart::kMaxLabel;
    // Step back over UTF-8 continuation bytes so no character is cut in half.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

}  // namespace gantrix
