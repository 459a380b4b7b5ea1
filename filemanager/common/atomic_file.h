#pragma once

#include <string>
#include <string_view>

namespace toblins {

// Replaces the file at `path` by `bytes` as a whole: the bytes go to a temporary file in the same
// folder, which is flushed to disk and then renamed over the target. A failure at any step removes
// the temporary file, leaves any previous file at `path` untouched and returns false.
bool ReplaceFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace toblins
