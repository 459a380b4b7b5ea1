/*
 * Takes paths apart as plain text, treating both separators alike, and leaves the lookup on disk
 * to filerules.
 */
#include "controller/mapping/paths.h"

#include <algorithm>

#include "filerules/stored_path.h"

namespace gantrix {

namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

size_t lastSeparator(std::string_view path) {
    auto it = std::find_if(path.rbegin(), path.rend(), isSeparator);
    // The distance to rend() is one more than the character's index: in "a/b" it is 2 for the
    // separator at index 1.
    return it == path.rend() ? std::string_view::npos : static_cast<size_t>(path.rend() - it) - 1;
}

}  // namespace

std::string folderOf(std::string_view path) {
    const size_t cut = lastSeparator(path);
    return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut));
}

std::string fileNameOf(std::string_view path) {
    const size_t cut = lastSeparator(path);
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string localPath(std::string_view path) {
    return filerules::findStoredPath(path);
}

std::string baseFolderOf(std::string_view absolutePath) {
    size_t found = 0;
    for (size_t i = absolutePath.size(); i-- > 0;) {
        // The count goes up on separators only, because the left test runs first; a run such as
        // "//" counts as two.
        if (isSeparator(absolutePath[i]) && ++found == 3) {
            return std::string(absolutePath.substr(0, i + 1));
        }
    }
    return std::string();
}

}  // namespace gantrix
