#pragma once

// Element and attribute names of the performance file (RGD), the one list the format is read and
// written by. Only the file manager uses it (its RGD document); the controller does not read
// performances. Kept beside the other formats' names so the formats are defined in one place. No
// dependencies.
namespace formats::rgd {
inline constexpr char kPlay[] = "play";
inline constexpr char kTitle[] = "title";
inline constexpr char kMainWorld[] = "mainworld";
inline constexpr char kScene[] = "scene";
inline constexpr char kId[] = "id";
inline constexpr char kName[] = "name";
inline constexpr char kSsf[] = "ssf";
}  // namespace formats::rgd
