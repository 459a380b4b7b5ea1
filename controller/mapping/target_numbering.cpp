/*
 * Supplies the numbers that say what a target is: a joint's kind follows from its action text,
 * while the scene and camera leaves come from tables fixed at compile time. The tables nest
 * through spans, so a level points at the array below it and owns no copy.
 */
#include "controller/mapping/target_numbering.h"

#include <array>

namespace gantrix {

TargetAction actionOfJoint(std::string_view actionText) {
    if (actionText == "rotate")
        return kRotateJoint;
    if (actionText == "translate")
        return kTranslateJoint;
    if (actionText == "change-light-r" || actionText == "change-light-g" ||
        actionText == "change-light-b" || actionText == "change-light-radius") {
        return kChangeLight;
    }
    // Unknown, empty and differently cased texts all end here, so "Translate" rotates.
    return kRotateJoint;
}

namespace {

constexpr std::array kSceneLeaves = {FixedLeaf{"Change of scene", kChangeScene, 0, 0}};
constexpr std::array kRotationLeaves = {
    FixedLeaf{"Rotate", kMoveCamera, 0, 0},
    FixedLeaf{"Roll", kMoveCamera, 0, 1},
    FixedLeaf{"Rotate up/down", kMoveCamera, 0, 2},
};
constexpr std::array kTranslationLeaves = {
    FixedLeaf{"Forward", kMoveCamera, 1, 0}, FixedLeaf{"Backward", kMoveCamera, 1, 1},
    FixedLeaf{"Up", kMoveCamera, 1, 2},      FixedLeaf{"Down", kMoveCamera, 1, 3},
    FixedLeaf{"Left", kMoveCamera, 1, 4},    FixedLeaf{"Right", kMoveCamera, 1, 5},
};

// The spans refer to the leaf arrays above, which must therefore come first and have static
// storage.
constexpr std::array kSceneGroups = {FixedGroup{"Scene", kSceneLeaves}};
constexpr std::array kCameraGroups = {
    FixedGroup{"Rotation", kRotationLeaves},
    FixedGroup{"Translation", kTranslationLeaves},
};

constexpr std::array kFixedTopLevels = {
    FixedTopLevel{"Scene", kSceneGroups},
    FixedTopLevel{"Camera", kCameraGroups},
};

}  // namespace

std::span<const FixedTopLevel> fixedTopLevels() {
    return kFixedTopLevels;
}

}  // namespace gantrix
