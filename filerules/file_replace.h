#pragma once

#include <optional>
#include <string>
#include <string_view>

// How both programs replace a file they save: whole or not at all, through symbolic links, with
// the temporary files of killed saves cleaned away.
namespace filerules {

// How a program names the temporary files of its saves: its prefix, the target's file name, the
// saving process's id and an end that makes the name unique. Each program keeps the names it has
// always written (".gantrix-save.show.gxs.4711.a8Kq2Z", ".toblins-save.dog.rgm.4711.12345").
struct TemporaryNames {
    enum class End {
        sixLetters,  // six letters or digits
        number,      // decimal digits
    };
    std::string_view prefix;
    End end;
};

// The file a save of `path` replaces: the path as it stands (no letter-case lookup), or, when it
// is a symbolic link, the file at the end of its chain of links, which need not exist yet. None
// when the chain does not end within 40 links (a loop), as the kernel decides.
std::optional<std::string> saveTarget(const std::string& path);

// Replaces the file at `path` by `bytes` as a whole: the bytes go to a new temporary file beside
// the save target (see saveTarget), which is flushed to disk and renamed over the target, so a
// failure at any step leaves the previous file untouched (and removes the temporary file). A
// replaced file keeps its permissions; a new one gets those of a plainly created file (0666 less
// the umask). Refused, without writing, for an empty path, a path ending in '/', a loop of links
// and a target that is not a regular file (a folder, a device).
//
// Temporary files of earlier saves of the same target are removed first when their process no
// longer runs or when they are older than an hour; those of a save that may still run (this
// process's included) and every other file stay.
bool replaceFile(const std::string& path, std::string_view bytes, const TemporaryNames& names);

// Why a save of `path` cannot succeed when the path itself is the reason, in words for the user:
// "/show/a.rgm is a loop of symbolic links" when its chain of links does not end; empty otherwise
// (a missing folder or a full disk is plain to the user from the path or the system).
std::string saveProblem(const std::string& path);

// The process id in `entry` when it is the name of a temporary file of a save of the target
// `targetName` (its file name) as `names` makes them, else 0. "dog.rgm" and "dog.rgm.1" keep
// their temporaries apart.
long temporaryOwner(std::string_view entry, std::string_view targetName,
                    const TemporaryNames& names);

}  // namespace filerules
