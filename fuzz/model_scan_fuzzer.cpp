// libFuzzer target: the model scan over arbitrary model text. The first byte chooses the size of
// the pieces the text is handed over in, so keywords and names cut by a piece's end are tried as
// a file's 64 KiB reads would cut them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "filemanager/common/model_scan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const size_t pieceSize = 1 + data[0] % 64;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    toblins::clsModelScan pieces;
    toblins::clsModelScan whole;
    if (!pieces.ScanModelText(text, pieceSize) || !whole.ScanModelText(text))
        std::abort();  // text in memory never fails to read
    // The scan's findings do not depend on where the reads cut the text.
    if (pieces.ModelAnimations() != whole.ModelAnimations() ||
        pieces.ModelNodes() != whole.ModelNodes())
        std::abort();
    return 0;
}
