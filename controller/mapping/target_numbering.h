#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace gantrix {

// The kinds of target (target field a) that the renderer understands.
enum TargetAction : int32_t {
    kRotateJoint = 0,
    kTranslateJoint = 1,
    kPlayAnimation = 2,
    kChangeLight = 3,  // colour channels and radius of a light; the joint id tells them apart
    kChangeScene = 4,
    kPlaySound = 5,
    kCameraView = 6,
    kMoveCamera = 7,
};

// The kind of target of a puppet joint from the RGM's action text (exact, case-sensitive):
// "translate" moves, the four light words change a light, everything else rotates.
TargetAction actionOfJoint(std::string_view actionText);

// A leaf that every scene has, with its fixed target numbers.
struct FixedLeaf {
    const char* text;
    int32_t action;
    int32_t object;
    int32_t joint;
};

// A group of fixed leaves under one group entry.
struct FixedGroup {
    const char* text;
    std::span<const FixedLeaf> leaves;
};

// A scene-wide top-level entry whose groups and leaves are always the same.
struct FixedTopLevel {
    const char* text;
    std::span<const FixedGroup> groups;
};

// "Scene" (the change of scene) and "Camera" (its rotations and moves), in tree order.
std::span<const FixedTopLevel> fixedTopLevels();

// Texts of the scene-wide entries built from the scene file.
inline constexpr const char* kSoundsText = "Sounds";
inline constexpr const char* kCameraViewsText = "Camera views";
inline constexpr const char* kAnimationsText = "Animations";

}  // namespace gantrix
