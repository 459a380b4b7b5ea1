// libFuzzer target: the file manager's SSF document loaded from arbitrary bytes in memory.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "filemanager/ssf/ssf_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    toblins::clsSSF document;
    document.LoadText(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
