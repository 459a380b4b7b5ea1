#include "controller/engine/target_names.h"

namespace gantrix {

std::string oscAddressPart(std::string_view label) {
    std::string part;
    for (size_t i = 0; i < label.size(); ++i) {
        const auto c = static_cast<unsigned char>(label[i]);
        if (c >= 0x80) {
            // One "_" per character: skip the continuation bytes of a UTF-8 sequence.
            while (i + 1 < label.size() &&
                   (static_cast<unsigned char>(label[i + 1]) & 0xC0) == 0x80)
                ++i;
            part += '_';
            continue;
        }
        const bool forbidden = c <= 0x20 || c == 0x7F || c == '#' || c == '*' || c == ',' ||
                               c == '/' || c == '?' || c == '[' || c == ']' || c == '{' || c == '}';
        part += forbidden ? '_' : static_cast<char>(c);
    }
    return part.empty() ? std::string("_") : part;
}

std::string numberedOscAddress(int32_t a, int32_t b, int32_t c) {
    return "/gantrix/" + std::to_string(a) + "/" + std::to_string(b) + "/" + std::to_string(c);
}

const std::string& TargetNames::add(int32_t a, int32_t b, int32_t c, std::string_view topLabel,
                                    std::string_view leafLabel) {
    const uint64_t key = keyOf(a, b, c);
    labels_.emplace(key, std::string(topLabel) + "/" + std::string(leafLabel));
    if (const auto found = addresses_.find(key); found != addresses_.end())
        return found->second;
    const std::string base = "/" + oscAddressPart(topLabel) + "/" + oscAddressPart(leafLabel);
    // Each base name resumes where its last address was found: every address before it is taken
    // for good, so the first free one is the same as a search from "_2" would find, and a scene
    // of many parts with one label is named in linear time.
    int& next = nextSuffix_.try_emplace(base, 1).first->second;
    std::string address;
    do {
        address = next == 1 ? base : base + "_" + std::to_string(next);
        ++next;
    } while (taken_.count(address) != 0);
    taken_.insert(address);
    return addresses_.emplace(key, std::move(address)).first->second;
}

const std::string* TargetNames::find(int32_t a, int32_t b, int32_t c) const {
    const auto found = addresses_.find(keyOf(a, b, c));
    return found == addresses_.end() ? nullptr : &found->second;
}

std::string TargetNames::label(int32_t a, int32_t b, int32_t c) const {
    const auto found = labels_.find(keyOf(a, b, c));
    return found == labels_.end() ? std::string() : found->second;
}

}  // namespace gantrix
