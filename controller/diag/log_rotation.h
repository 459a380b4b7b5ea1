#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The controller's logs run for weeks on a show machine, so none may grow without end: once a log
// passes the rotation limit after a whole line, it is renamed with ".1" (replacing an older ".1")
// and a new file of the same name starts. No line is split between the two files.
namespace gantrix {

inline constexpr std::uintmax_t kLogRotationBytes = 32ull * 1024 * 1024;

// The size a log may pass before it is rotated: kLogRotationBytes unless a test set another.
std::uintmax_t logRotationLimit();
// Test-only setting: rotate at `bytes` instead (0 brings back kLogRotationBytes). Safe to call
// while logs are written; later checks see the new limit.
void setLogRotationLimitForTests(std::uintmax_t bytes);

// Renames the log at `path` to `path` + ".1", replacing an older one. False when there is no log
// at `path` or it could not be renamed.
bool keepAsPrevious(const std::string& path);

// For a log held open for writing: when the file has passed the limit, closes it, keeps it as
// ".1" and opens a new, empty one in its place (in "w" mode; in "a" mode, so nothing is lost,
// when the rename failed). `file` is null afterwards only when no file could be opened.
void rotateIfFull(std::FILE*& file, const std::string& path);

}  // namespace gantrix
