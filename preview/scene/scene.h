#pragma once

#include <string>
#include <vector>

#include "preview/model/model.h"
#include "preview/model/pose.h"

// What the preview draws of a stage scene (SSF): each puppet's model, joints and placement, and
// the main camera.
namespace gantrix::preview {

struct PuppetView {
    std::string name;
    Model model;  // empty when the puppet's model could not be read
    std::vector<JointRule> joints;
    std::vector<float> values;  // one per joint; 0 is the modelled pose
    // The scene's placement as written, and the matrix it gives under the scene's Euler order.
    Vec3 position;
    Vec3 scale{1.0f, 1.0f, 1.0f};
    Vec3 orientation;  // Euler degrees
    Mat4 placement;    // model space to the stage
    // The animation playing once (an index in model.animations, -1 for none) and when it began,
    // in seconds of the caller's clock.
    int animation = -1;
    double animationStart = 0.0;
};

struct CameraView {
    Vec3 position;
    Vec3 orientation;  // Euler degrees, X then Y then Z
};

// The order of the placement's turns. The scene's convention is X then Y then Z; the other order
// is offered by the preview for a renderer that reads the angles the other way round.
enum class EulerOrder { XYZ, ZYX };

struct PreviewScene {
    std::vector<PuppetView> puppets;
    CameraView camera;
    ValueReading reading = ValueReading::Default;
    EulerOrder order = EulerOrder::XYZ;
};

// The stage placement: scale, then turns about the axes in `order` (degrees; X then Y then Z by
// the scene's convention), then the move to `position`.
Mat4 placementOf(Vec3 position, Vec3 scale, Vec3 orientation, EulerOrder order = EulerOrder::XYZ);

// Every puppet's placement made again from its position, scale and orientation under the scene's
// order, after the order changed.
void placePuppets(PreviewScene& scene);

// The model-space matrix of every node of a puppet at `seconds` of the caller's clock: its
// animation's key at that time while one plays, otherwise its joints at their values.
std::vector<Mat4> puppetNodes(const PuppetView& puppet, ValueReading reading, double seconds);

// Whether the puppet's animation has run its course at `seconds` (or none plays).
bool animationDone(const PuppetView& puppet, double seconds);

// Reads the scene at `ssfPath`, each puppet's mapping beside it and each mapping's model text
// (the .lta beside the model path the mapping names). False when the scene cannot be read; a
// puppet whose mapping or model cannot be read is kept without it, and `problems` says why.
bool loadScene(const std::string& ssfPath, PreviewScene& scene, std::vector<std::string>& problems);

}  // namespace gantrix::preview
