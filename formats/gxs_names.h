#pragma once

// Element and attribute names of the controller's settings file (GXS), the one list both programs
// read and write the format by: the controller's readers and the file manager's documents. No
// dependencies.
namespace formats::gxs {
inline constexpr char kGxs[] = "gxs";
inline constexpr char kScene[] = "scene";
inline constexpr char kFile[] = "file";
inline constexpr char kPuppet[] = "puppet";
inline constexpr char kId[] = "id";
inline constexpr char kMap[] = "map";
inline constexpr char kType[] = "type";
inline constexpr char kNum[] = "num";
inline constexpr char kChannel[] = "channel";
inline constexpr char kAction[] = "action";
inline constexpr char kObject[] = "object";
inline constexpr char kJoint[] = "joint";
}  // namespace formats::gxs
