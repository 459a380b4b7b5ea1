#pragma once

// Helpers of the readers' fuzz targets, which feed every input from memory (XmlFile::useText).

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace gantrix::fuzzing {

inline std::string_view asText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Every text field must stay a terminated text within its buffer.
template <size_t N>
void checkTerminated(const char (&field)[N]) {
    for (size_t i = 0; i < N; ++i) {
        if (field[i] == '\0')
            return;
    }
    std::abort();
}

}  // namespace gantrix::fuzzing
