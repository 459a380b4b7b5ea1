/*
 * Places a model's nodes, from joint values or from one key of an animation, and moves the
 * vertices after them. poseNodes turns values into amounts, gathers one move per node and chains
 * these down the tree; animationNodes builds the same kind of matrices from keys. Either result
 * can go to skinVertices. Both chains read a parent's finished matrix in the same pass, so a
 * parent must stand before its children in model.nodes.
 */
#include "preview/model/pose.h"

#include <algorithm>
#include <numeric>

namespace gantrix::preview {

namespace {

constexpr float kFullScale = 100.0f;

// A zero vector stays zero instead of dividing by 0. Scaling to length 1 makes an axis of (3, 0,
// 0) move a node by the amount itself, not three times it.
Vec3 unit(Vec3 v) {
    const float n = length(v);
    return n > 0.0f ? v * (1.0f / n) : Vec3{};
}

// The nodes' matrices from each node's own move relative to its parent: `local[i]` maps node i's
// bind place relative to its parent to its posed place.
std::vector<Mat4> composeFromBind(const Model& model, const std::vector<Mat4>& moves) {
    std::vector<Mat4> out(model.nodes.size());
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        const ModelNode& node = model.nodes[i];
        const Mat4& bind = node.bind;
        if (node.parent < 0) {
            out[i] = moves[i] * bind;
        } else {
            const auto p = static_cast<std::size_t>(node.parent);
            // Read from the right: bind place, own move, then the parent's whole move since its
            // bind pose. An arm at (0, 1, 0) moved 5 along x reaches (5, 1, 0); a root turned 90
            // degrees about z then carries it to (-1, 5, 0).
            out[i] = out[p] * inverseAffine(model.nodes[p].bind) * moves[i] * bind;
        }
    }
    return out;
}

}  // namespace

float jointAmount(const JointRule& joint, float value, ValueReading reading) {
    switch (reading) {
        case ValueReading::Default: {
            const float v = std::clamp(value, -kFullScale, kFullScale);
            // With limits -20 and 30, a value of 50 gives 15 and -50 gives -10. 0 gives 0 even if
            // the limits don't enclose it.
            return v >= 0.0f ? joint.max * v / kFullScale : joint.min * -v / kFullScale;
        }
        case ValueReading::Span: {
            const float v = std::clamp(value, -kFullScale, kFullScale);
            // With limits -20 and 30, a value of 0 gives 5, so 0 is the modelled pose only when
            // the limits are symmetric.
            return joint.min + (v + kFullScale) / (2.0f * kFullScale) * (joint.max - joint.min);
        }
        case ValueReading::Direct:
            return value;
    }
    return 0.0f;
}

std::vector<Mat4> poseNodes(const Model& model, const std::vector<JointRule>& joints,
                            const std::vector<float>& values, ValueReading reading) {
    // Indices are sorted, not the joints, because values are paired with joints by place. Equal
    // ids keep their list order.
    std::vector<std::size_t> order(joints.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return joints[a].id < joints[b].id; });
    // Each node's move in model space at the bind pose, about the node's own origin.
    std::vector<Mat4> moves(model.nodes.size());
    for (const std::size_t j : order) {
        const JointRule& joint = joints[j];
        const int node = model.findNode(joint.node);
        if (node < 0) {
            continue;
        }
        const float amount = jointAmount(joint, j < values.size() ? values[j] : 0.0f, reading);
        const Vec3 axis = unit(joint.vector);
        Mat4 move;
        if (joint.action == JointAction::Translate) {
            move = Mat4::translate(axis * amount);
        } else {
            const Vec3 pivot = model.nodes[static_cast<std::size_t>(node)].bind.translation();
            // Brings the pivot to the origin, turns, and puts it back; a bare rotation would swing
            // the node around the model's origin.
            move = Mat4::translate(pivot) * Mat4::rotate(axis, amount) *
                   Mat4::translate(pivot * -1.0f);
        }
        Mat4& target = moves[static_cast<std::size_t>(node)];
        // Multiplying on the left applies this joint after those with lower ids. The pivot stays
        // at the bind place even if an earlier joint has moved the node.
        target = move * target;
    }
    return composeFromBind(model, moves);
}

std::vector<Mat4> animationNodes(const Model& model, const Animation& animation, std::size_t key) {
    std::vector<const PosQuat*> keys(model.nodes.size(), nullptr);
    for (const AnimationTrack& track : animation.tracks) {
        // A track too short for this key counts as no track, so its node falls back to its bind
        // place below.
        if (key < track.keys.size()) {
            keys[static_cast<std::size_t>(track.node)] = &track.keys[key];
        }
    }
    std::vector<Mat4> out(model.nodes.size());
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        const ModelNode& node = model.nodes[i];
        Mat4 local;
        if (keys[i] != nullptr) {
            local = Mat4::fromPosQuat(keys[i]->position, keys[i]->rotation);
        } else if (node.parent >= 0) {
            local =
                inverseAffine(model.nodes[static_cast<std::size_t>(node.parent)].bind) * node.bind;
        } else {
            local = node.bind;
        }
        out[i] = node.parent < 0 ? local : out[static_cast<std::size_t>(node.parent)] * local;
    }
    return out;
}

std::vector<Vec3> skinVertices(const Model& model, const std::vector<Mat4>& nodes) {
    std::vector<Mat4> skin(model.nodes.size());
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        // Takes a point from the bind pose to the posed place, so unmoved nodes leave vertices
        // where they were.
        skin[i] = nodes[i] * inverseAffine(model.nodes[i].bind);
    }
    std::vector<Vec3> out(model.vertices.size());
    for (std::size_t v = 0; v < model.vertices.size(); ++v) {
        Vec3 sum;
        for (const Influence& influence : model.influences[v]) {
            sum = sum + transformPoint(skin[static_cast<std::size_t>(influence.node)],
                                       model.vertices[v]) *
                            influence.weight;
        }
        out[v] = sum;
    }
    return out;
}

}  // namespace gantrix::preview
