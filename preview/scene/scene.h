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
    Mat4 placement;             // model space to the stage
};

struct CameraView {
    Vec3 position;
    Vec3 orientation;  // Euler degrees, X then Y then Z
};

struct PreviewScene {
    std::vector<PuppetView> puppets;
    CameraView camera;
    ValueReading reading = ValueReading::Default;
};

// The stage placement of the scene's convention: scale, then turns about X, Y and Z in that
// order (degrees), then the move to `position`.
Mat4 placementOf(Vec3 position, Vec3 scale, Vec3 orientation);

// Reads the scene at `ssfPath`, each puppet's mapping beside it and each mapping's model text
// (the .lta beside the model path the mapping names). False when the scene cannot be read; a
// puppet whose mapping or model cannot be read is kept without it, and `problems` says why.
bool loadScene(const std::string& ssfPath, PreviewScene& scene, std::vector<std::string>& problems);

}  // namespace gantrix::preview
