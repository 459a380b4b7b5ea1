#pragma once

// For the model scan's own tests only.
namespace toblins::detail {

// When true, the scan skips blocks with its plain (SSE2 or portable) code even where the
// processor has AVX2, so that the tests check both forms on one machine.
extern bool gModelScanWithoutAvx2;

}  // namespace toblins::detail
