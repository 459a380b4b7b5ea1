#pragma once

#include <string>
#include <vector>

#include "preview/model/model.h"

// A puppet's pose from its joint values. The files give each joint only its limits, an axis and
// whether it turns or moves; what a value means is the renderer's business, so the preview offers
// the readings below and shows which one is in use.
namespace gantrix::preview {

enum class JointAction { Rotate, Translate };

// One joint of a puppet's mapping, as the preview uses it.
struct JointRule {
    int id = 0;  // joints on one node apply in order of id
    std::string node;
    float min = 0.0f;
    float max = 0.0f;
    Vec3 vector;  // the axis in model coordinates at the bind pose
    JointAction action = JointAction::Rotate;
};

enum class ValueReading {
    // 0 is the modelled pose, +100 reaches max and -100 reaches min, linear on each side, clamped.
    Default,
    // -100..100 spread over min..max, clamped.
    Span,
    // The value itself is the amount, unclamped.
    Direct,
};

// The amount (degrees for a turn, model units for a move) a value gives a joint.
float jointAmount(const JointRule& joint, float value, ValueReading reading);

// The model-space matrix of every node with the joints at `values` (one per joint, in the order
// of `joints`; a missing value counts as 0). A joint turns about, or moves along, its vector as it
// stands at the bind pose, at the node's own origin, and carries the node's children along; the
// joints of one node apply in order of id. A joint naming no node of the model changes nothing.
std::vector<Mat4> poseNodes(const Model& model, const std::vector<JointRule>& joints,
                            const std::vector<float>& values, ValueReading reading);

// The model-space matrix of every node at key `key` of an animation: each node's parent-relative
// key composed with its parent's; a node the animation has no track for keeps its bind place
// relative to its parent.
std::vector<Mat4> animationNodes(const Model& model, const Animation& animation, std::size_t key);

// Every vertex moved by its influences: the weighted sum of each node's move from its bind matrix
// to `nodes` (linear blend skinning).
std::vector<Vec3> skinVertices(const Model& model, const std::vector<Mat4>& nodes);

}  // namespace gantrix::preview
