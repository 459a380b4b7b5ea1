#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gantrix {

// Every temporary file of a save is named this prefix, the target's file name, the saving
// process's id and six random characters: ".gantrix-save.show.gxs.4711.a8Kq2Z". A save killed
// before its rename leaves such a file; the next save of the same target removes it.
inline constexpr std::string_view kSaveTemporaryPrefix = ".gantrix-save.";

// The file a save of `path` replaces: the path as it stands (no letter-case lookup), or, when it
// is a symbolic link, the file at the end of its chain of links, which need not exist yet. None
// when the chain does not end (a loop, or more than 40 links).
std::optional<std::string> resolveSaveTarget(const std::string& path);

// The mkstemp pattern of a temporary file for `target`, in the target's folder.
std::string saveTemporaryPattern(const std::string& target);

// Removes the temporary files that earlier saves of `target` left beside it: those of processes
// that no longer run or of this one (saves run on the window thread, one at a time), and any
// older than an hour. Other files, those of other targets included, are never touched.
void removeStaleSaveTemporaries(const std::string& target);

}  // namespace gantrix
