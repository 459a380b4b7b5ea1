#pragma once

#include <cstdint>
#include <vector>

#include "preview/scene/scene.h"

// What the preview shows of a scene, in camera space, ready for either picture: the software
// one (render.h) and the live window's OpenGL one draw the same triangles in the same colours,
// so both show the same puppets.
namespace gantrix::preview {

// Camera space: the camera at the origin seeing along +Z, +Y up and +X to the right.
struct ShadedTriangle {
    Vec3 corners[3];
    uint32_t colour = 0;  // 0xffRRGGBB, lit
};

struct Segment {
    Vec3 from;
    Vec3 to;
};

struct StageView {
    std::vector<ShadedTriangle> triangles;  // every skinned mesh, flat shaded
    std::vector<Segment> bones;             // parent joint to child joint
    std::vector<Segment> axes;              // each linked joint's axis
    std::vector<Segment> limits;            // each joint's range: an arc, or a line for a move
    std::vector<Segment> markers;           // each joint's current value on its range
};

inline constexpr float kFieldOfViewDegrees = 60.0f;  // vertical
inline constexpr float kNearPlane = 1.0f;

// The stage-to-camera matrix of the scene's camera.
Mat4 viewOf(const CameraView& camera);

// The scene seen through `view` at `seconds` of the caller's clock (animations playing then).
// Triangles reaching behind the near plane are left out; `withJoints` adds the skeleton and the
// joints' axes, ranges and values.
StageView viewScene(const PreviewScene& scene, const Mat4& view, double seconds, bool withJoints);

}  // namespace gantrix::preview
