// libFuzzer target: the file manager's RGM document loaded from arbitrary bytes in memory.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "filemanager/rgm/rgm_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    toblins::clsRGM document;
    document.LoadText(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
