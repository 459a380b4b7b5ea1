/*
 * Turns a scene into lit triangles in camera space and, on request, into line segments that show
 * the skeleton and the joints. For each puppet viewScene poses the nodes, skins the mesh with
 * them, moves the vertices by the view times the placement, then drops or shades each triangle.
 * addJoints works from the same node matrices and camera transform, so the lines stay on the drawn
 * mesh.
 */
#include "preview/scene/stage_view.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace gantrix::preview {

namespace {

// One colour per puppet, in scene order.
constexpr uint32_t kPalette[] = {0xd9a441U, 0x5aa5d6U, 0x8cc26eU, 0xd46a6aU, 0xb18cd9U, 0xd9d36aU};
constexpr int kArcSteps = 24;

Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 unit(Vec3 v) {
    const float n = length(v);
    // A zero vector stays zero instead of becoming NaN; addJoints uses that to spot a joint
    // without a usable axis.
    return n > 0.0f ? v * (1.0f / n) : Vec3{};
}

Vec3 turnDirection(const Mat4& m, Vec3 d) {
    // Taking away the image of the origin removes the move and leaves the turn. Any scale in the
    // matrix remains, so the result need not have unit length.
    return transformPoint(m, d) - m.translation();
}

uint32_t shaded(uint32_t colour, float light) {
    auto channel = [&](int shift) {
        // The clamp keeps a light above 1 from spilling into the neighbouring channel. For 0xd9 at
        // 0.5, 217 becomes 108.5 and is cut to 108.
        const float value = static_cast<float>((colour >> shift) & 0xffU) * light;
        return static_cast<uint32_t>(std::clamp(value, 0.0f, 255.0f)) << shift;
    };
    return 0xff000000U | channel(16) | channel(8) | channel(0);
}

// A direction across `axis`: towards the node's first child when it has one, so that the range's
// zero lies along the bone the joint turns.
Vec3 across(Vec3 axis, Vec3 preferred) {
    // Removes the part of `preferred` along `axis`, which must have unit length. Nothing is left
    // when `preferred` is zero or parallel to the axis; a cross product then gives a side, using X
    // instead of Y when the axis itself lies close to Y.
    Vec3 side = preferred - axis * dot(preferred, axis);
    if (length(side) < 1e-4f) {
        side = std::fabs(axis.y) < 0.9f ? cross(axis, {0, 1, 0}) : cross(axis, {1, 0, 0});
    }
    return unit(side);
}

float modelSize(const Model& model) {
    // The bounds start inside out, so a model with neither vertices nor nodes is recognised at the
    // end and counts as size 1. The lower limit there keeps a single point from giving a zero
    // radius.
    Vec3 low{1e30f, 1e30f, 1e30f};
    Vec3 high{-1e30f, -1e30f, -1e30f};
    auto grow = [&](Vec3 p) {
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    };
    for (const Vec3& v : model.vertices) grow(v);
    for (const ModelNode& node : model.nodes) grow(node.bind.translation());
    return high.x >= low.x ? std::max(length(high - low), 1e-3f) : 1.0f;
}

void addJoints(const PuppetView& puppet, const std::vector<Mat4>& nodes, const Mat4& toCamera,
               ValueReading reading, StageView& out) {
    const Model& model = puppet.model;
    auto seen = [&](Vec3 p) { return transformPoint(toCamera, p); };
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        const int parent = model.nodes[i].parent;
        if (parent >= 0) {
            out.bones.push_back({seen(nodes[static_cast<std::size_t>(parent)].translation()),
                                 seen(nodes[i].translation())});
        }
    }
    // The lines grow with the model: a diagonal of 100 gives an arc radius of 8 and an axis 12.8
    // long.
    const float radius = 0.08f * modelSize(model);
    for (std::size_t j = 0; j < puppet.joints.size(); ++j) {
        const JointRule& joint = puppet.joints[j];
        // A joint whose node the model lacks gets no lines; this is also the case for a joint list
        // paired with the wrong model.
        const int node = model.findNode(joint.node);
        if (node < 0) {
            continue;
        }
        const auto n = static_cast<std::size_t>(node);
        // The axis as it stands at the bind pose, carried by the joint's parents.
        const int parent = model.nodes[n].parent;
        // Undoing the parent's bind matrix before applying its posed one leaves just the parent's
        // movement since the bind pose. The joint's own turn is not included, so its axis and
        // range stand still while the marker moves along them.
        const Mat4 carried =
            parent < 0 ? Mat4{}
                       : nodes[static_cast<std::size_t>(parent)] *
                             inverseAffine(model.nodes[static_cast<std::size_t>(parent)].bind);
        const Vec3 axis = unit(turnDirection(carried, joint.vector));
        if (length(axis) == 0.0f) {
            continue;
        }
        const Vec3 centre = transformPoint(carried, model.nodes[n].bind.translation());
        out.axes.push_back({seen(centre), seen(centre + axis * (radius * 1.6f))});
        // The two ends of the value range as degrees or distances. Nothing assumes that the first
        // is the smaller; the arc sorts them below.
        const float low = jointAmount(joint, -100.0f, reading);
        const float high = jointAmount(joint, 100.0f, reading);
        // A joint without a stored value is shown at 0, the modelled pose.
        const float value =
            jointAmount(joint, j < puppet.values.size() ? puppet.values[j] : 0.0f, reading);
        // A move's amounts are distances, so its range is a straight line along the axis and its
        // value a tick across it, half a radius to each side.
        if (joint.action == JointAction::Translate) {
            out.limits.push_back({seen(centre + axis * low), seen(centre + axis * high)});
            const Vec3 at = centre + axis * value;
            const Vec3 tick = across(axis, {0, 1, 0}) * (radius * 0.5f);
            out.markers.push_back({seen(at - tick), seen(at + tick)});
            continue;
        }
        // Taken from the bind pose and then carried like the axis, so both are in the same frame.
        // Without a child it stays zero and across() picks a side itself.
        Vec3 toward{};
        for (std::size_t c = 0; c < model.nodes.size(); ++c) {
            if (model.nodes[c].parent == node) {
                toward = model.nodes[c].bind.translation() - model.nodes[n].bind.translation();
                break;
            }
        }
        const Vec3 zero = across(axis, turnDirection(carried, toward));
        auto onArc = [&](float degrees) {
            return centre + turnDirection(Mat4::rotate(axis, degrees), zero) * radius;
        };
        const float from = std::min(low, high);
        const float to = std::max(low, high);
        Vec3 last = onArc(from);
        // Each piece starts where the last one ended. A range of -45 to 45 degrees is drawn in
        // steps of 90 / 24 = 3.75 degrees.
        for (int s = 1; s <= kArcSteps; ++s) {
            const Vec3 next = onArc(from + (to - from) * static_cast<float>(s) / kArcSteps);
            out.limits.push_back({seen(last), seen(next)});
            last = next;
        }
        out.markers.push_back({seen(centre), seen(onArc(value))});
    }
}

}  // namespace

Mat4 viewOf(const CameraView& camera) {
    // The camera is placed like a puppet of scale 1, and the inverse leads from the stage to it.
    // The default order applies here, so the scene's own order does not turn the camera.
    return inverseAffine(placementOf(camera.position, {1, 1, 1}, camera.orientation));
}

StageView viewScene(const PreviewScene& scene, const Mat4& view, double seconds, bool withJoints) {
    StageView out;
    // The direction is fixed in camera space, so the light follows the viewer.
    const Vec3 light = unit({0.3f, 0.5f, -0.8f});  // towards the viewer, from the upper right
    for (std::size_t p = 0; p < scene.puppets.size(); ++p) {
        const PuppetView& puppet = scene.puppets[p];
        const Model& model = puppet.model;
        if (model.nodes.empty()) {
            continue;
        }
        const std::vector<Mat4> nodes = puppetNodes(puppet, scene.reading, seconds);
        const Mat4 toCamera = view * puppet.placement;
        const auto posed = skinVertices(model, nodes);
        std::vector<Vec3> seen(posed.size());
        for (std::size_t v = 0; v < posed.size(); ++v) {
            seen[v] = transformPoint(toCamera, posed[v]);
        }
        // The index counts skipped puppets too, so one failed model does not recolour the rest.
        // The seventh puppet takes the first colour again.
        const uint32_t colour = kPalette[p % std::size(kPalette)];
        for (const auto& triangle : model.triangles) {
            ShadedTriangle t{{seen[triangle[0]], seen[triangle[1]], seen[triangle[2]]}, 0};
            // The whole triangle goes, not just the part in front of the plane. What remains has a
            // z of at least 1, which the software picture can divide by.
            if (t.corners[0].z < kNearPlane || t.corners[1].z < kNearPlane ||
                t.corners[2].z < kNearPlane) {
                continue;  // a triangle reaching behind the camera is left out
            }
            const Vec3 normal = cross(t.corners[1] - t.corners[0], t.corners[2] - t.corners[0]);
            const float n = length(normal);
            // A triangle without area has no normal and would divide by zero below.
            if (n <= 0.0f) {
                continue;
            }
            // Lit from both sides: the exporters do not agree on the winding.
            const float facing = std::fabs(dot(normal, light)) / n;
            // The fixed 0.3 keeps faces seen edge-on to the light visible; a `facing` of 0.5 gives
            // 0.65.
            t.colour = shaded(colour, 0.3f + 0.7f * facing);
            out.triangles.push_back(t);
        }
        if (withJoints) {
            addJoints(puppet, nodes, toCamera, scene.reading, out);
        }
    }
    return out;
}

}  // namespace gantrix::preview
