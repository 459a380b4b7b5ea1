#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "preview/model/model_math.h"

// One puppet's model as the preview draws it: read from the LithTech model text (.lta) by
// readModel (model_reader.h).
namespace gantrix::preview {

struct ModelNode {
    std::string name;
    int parent = -1;  // index in Model::nodes; -1 for a top-level node
    Mat4 bind;        // the node in model space at the modelled pose
};

struct Influence {
    int node = 0;  // index in Model::nodes
    float weight = 0.0f;
};

// One key of one node: the node relative to its parent.
struct PosQuat {
    Vec3 position;
    Quat rotation;
};

struct AnimationTrack {
    int node = 0;
    std::vector<PosQuat> keys;  // one per time of the animation
};

struct Animation {
    std::string name;
    std::vector<float> times;  // milliseconds
    std::vector<AnimationTrack> tracks;
};

struct Model {
    // Parents stand before their children; node 0 is the root when there is one.
    std::vector<ModelNode> nodes;
    std::vector<Vec3> vertices;  // model space, bind pose; every shape's vertices in file order
    std::vector<std::array<uint32_t, 3>> triangles;
    // One list per vertex, weights summing to 1; a vertex no weight names has the root's.
    std::vector<std::vector<Influence>> influences;
    std::vector<Animation> animations;  // in file order: an animation's index is its id

    int findNode(const std::string& name) const {
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (nodes[i].name == name) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
};

}  // namespace gantrix::preview
