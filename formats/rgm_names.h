#pragma once

// Element and attribute names of the puppet mapping file (RGM), the one list both programs read and
// write the format by: the controller's readers and the file manager's documents. No dependencies.
// kTypeModel is the value of the root's `type` attribute for a model puppet.
namespace formats::rgm {
inline constexpr char kRgm[] = "rgm";
inline constexpr char kName[] = "name";
inline constexpr char kType[] = "type";
inline constexpr char kModel[] = "model";
inline constexpr char kTexture[] = "texture";
inline constexpr char kIcon[] = "icon";
inline constexpr char kJoint[] = "joint";
inline constexpr char kAnimation[] = "animation";
inline constexpr char kId[] = "id";
inline constexpr char kNode[] = "node";
inline constexpr char kMin[] = "min";
inline constexpr char kMax[] = "max";
inline constexpr char kVector[] = "vector";
inline constexpr char kAction[] = "action";
inline constexpr char kDesc[] = "desc";
inline constexpr char kTypeModel[] = "model";
}  // namespace formats::rgm
