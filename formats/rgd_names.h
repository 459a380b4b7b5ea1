#pragma once

// Element and attribute names of the performance file (RGD), the one list both programs read and
// write the format by: the controller's readers and the file manager's documents. No dependencies.
namespace formats::rgd {
inline constexpr char kPlay[] = "play";
inline constexpr char kTitle[] = "title";
inline constexpr char kMainWorld[] = "mainworld";
inline constexpr char kScene[] = "scene";
inline constexpr char kId[] = "id";
inline constexpr char kName[] = "name";
inline constexpr char kSsf[] = "ssf";
}  // namespace formats::rgd
