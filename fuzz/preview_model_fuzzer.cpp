// The preview's model reader over arbitrary text: it must answer (a model or an error naming a
// line) without crashing, whatever the brackets, names and numbers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "preview/model/model_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gantrix::preview::Model model;
    gantrix::preview::LtaError error;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!gantrix::preview::readModelText(text, "fuzz.lta", model, error)) {
        return 0;
    }
    // A read model's indices all point inside it.
    for (const auto& triangle : model.triangles) {
        for (const uint32_t corner : triangle) {
            if (corner >= model.vertices.size()) {
                __builtin_trap();
            }
        }
    }
    for (const auto& influences : model.influences) {
        for (const auto& influence : influences) {
            if (influence.node < 0 ||
                static_cast<std::size_t>(influence.node) >= model.nodes.size()) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
