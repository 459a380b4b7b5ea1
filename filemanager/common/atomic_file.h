#pragma once

#include <string>
#include <string_view>

#include "filerules/file_replace.h"

namespace toblins {

// Every temporary file of a save is named this prefix, the target's file name, the saving
// process's id and a number: ".toblins-save.dog.rgm.4711.12345". A save that was killed before
// its rename leaves such a file; the next save of the same target removes it.
inline constexpr std::string_view kSaveTemporaryPrefix = ".toblins-save.";
inline constexpr filerules::TemporaryNames kSaveTemporaryNames{
    kSaveTemporaryPrefix, filerules::TemporaryNames::End::number};

// Replaces the file at `path` by `bytes` as a whole, with the rule both programs save by
// (filerules::replaceFile): the bytes go to a temporary file beside the target, which is flushed
// to disk and then renamed over it. A failure at any step removes the temporary file, leaves any
// previous file at `path` untouched and returns false.
//
// The path is used as it stands (no letter-case lookup). When it is a symbolic link, the file the
// link leads to is replaced (written beside it, with its permissions) and the link stays a link.
// Temporary files of earlier saves of the same target whose process no longer runs, or that are
// older than an hour, are removed first.
inline bool ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
    return filerules::replaceFile(path, bytes, kSaveTemporaryNames);
}

}  // namespace toblins
