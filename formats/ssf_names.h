#pragma once

// Element and attribute names of the stage scene file (SSF), the one list both programs read and
// write the format by: the controller's readers and the file manager's documents. No dependencies.
// kTypeSound and kTypeDialog are the two values of a sound's `type` attribute.
namespace formats::ssf {
inline constexpr char kScene[] = "scene";
inline constexpr char kWorld[] = "world";
inline constexpr char kMainCamera[] = "maincamera";
inline constexpr char kNickname[] = "nickname";
inline constexpr char kServer[] = "server";
inline constexpr char kPort[] = "port";
inline constexpr char kPuppet[] = "puppet";
inline constexpr char kSound[] = "sound";
inline constexpr char kCamera[] = "camera";
inline constexpr char kId[] = "id";
inline constexpr char kRgm[] = "rgm";
inline constexpr char kPosition[] = "position";
inline constexpr char kScale[] = "scale";
inline constexpr char kOrientation[] = "orientation";
inline constexpr char kType[] = "type";
inline constexpr char kName[] = "name";
inline constexpr char kFile[] = "file";
inline constexpr char kTypeSound[] = "sound";
inline constexpr char kTypeDialog[] = "dialog";
}  // namespace formats::ssf
