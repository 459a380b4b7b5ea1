#include "preview/scene/render.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace gantrix::preview {

namespace {

constexpr float kNear = 1.0f;
constexpr float kFieldOfViewDegrees = 60.0f;

// One colour per puppet, in scene order.
constexpr uint32_t kPalette[] = {0xd9a441U, 0x5aa5d6U, 0x8cc26eU, 0xd46a6aU, 0xb18cd9U, 0xd9d36aU};

Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

uint32_t shaded(uint32_t colour, float light) {
    auto channel = [&](int shift) {
        const float value = static_cast<float>((colour >> shift) & 0xffU) * light;
        return static_cast<uint32_t>(std::clamp(value, 0.0f, 255.0f)) << shift;
    };
    return 0xff000000U | channel(16) | channel(8) | channel(0);
}

struct Raster {
    Picture& picture;
    std::vector<float> depth;
    float focal = 1.0f;

    // Fills a triangle given in camera space (all corners before the near plane).
    void fill(const Vec3 (&corners)[3], uint32_t colour) {
        float sx[3];
        float sy[3];
        const float halfW = static_cast<float>(picture.width) / 2.0f;
        const float halfH = static_cast<float>(picture.height) / 2.0f;
        for (int k = 0; k < 3; ++k) {
            sx[k] = halfW + focal * corners[k].x / corners[k].z;
            sy[k] = halfH - focal * corners[k].y / corners[k].z;
        }
        const float area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
        if (std::fabs(area) < 1e-6f) {
            return;
        }
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({sx[0], sx[1], sx[2]}))));
        const int x1 = std::min(picture.width - 1,
                                static_cast<int>(std::ceil(std::max({sx[0], sx[1], sx[2]}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({sy[0], sy[1], sy[2]}))));
        const int y1 = std::min(picture.height - 1,
                                static_cast<int>(std::ceil(std::max({sy[0], sy[1], sy[2]}))));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const float px = static_cast<float>(x) + 0.5f;
                const float py = static_cast<float>(y) + 0.5f;
                const float w0 = ((sx[1] - px) * (sy[2] - py) - (sx[2] - px) * (sy[1] - py)) / area;
                const float w1 = ((sx[2] - px) * (sy[0] - py) - (sx[0] - px) * (sy[2] - py)) / area;
                const float w2 = 1.0f - w0 - w1;
                if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f) {
                    continue;
                }
                // Depth as 1/z interpolates linearly on the screen.
                const float inverse = w0 / corners[0].z + w1 / corners[1].z + w2 / corners[2].z;
                const std::size_t at = static_cast<std::size_t>(y * picture.width + x);
                if (inverse > depth[at]) {
                    depth[at] = inverse;
                    picture.pixels[at] = colour;
                }
            }
        }
    }
};

}  // namespace

Picture renderScene(const PreviewScene& scene, int width, int height) {
    Picture picture;
    picture.width = std::max(1, width);
    picture.height = std::max(1, height);
    const auto count =
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    picture.pixels.assign(count, kBackground);
    Raster raster{picture, std::vector<float>(count, 0.0f), 1.0f};
    raster.focal = static_cast<float>(picture.height) / 2.0f /
                   std::tan(kFieldOfViewDegrees * 3.14159265358979f / 360.0f);
    const Mat4 view =
        inverseAffine(placementOf(scene.camera.position, {1, 1, 1}, scene.camera.orientation));
    const Vec3 light = {0.3f, 0.5f, -0.8f};  // towards the viewer, from the upper right
    const float lightLength = length(light);
    for (std::size_t p = 0; p < scene.puppets.size(); ++p) {
        const PuppetView& puppet = scene.puppets[p];
        const Model& model = puppet.model;
        if (model.vertices.empty()) {
            continue;
        }
        const auto posed =
            skinVertices(model, poseNodes(model, puppet.joints, puppet.values, scene.reading));
        const Mat4 toCamera = view * puppet.placement;
        std::vector<Vec3> seen(posed.size());
        for (std::size_t v = 0; v < posed.size(); ++v) {
            seen[v] = transformPoint(toCamera, posed[v]);
        }
        const uint32_t colour = kPalette[p % std::size(kPalette)];
        for (const auto& triangle : model.triangles) {
            const Vec3 corners[3] = {seen[triangle[0]], seen[triangle[1]], seen[triangle[2]]};
            if (corners[0].z < kNear || corners[1].z < kNear || corners[2].z < kNear) {
                continue;  // a triangle reaching behind the camera is left out
            }
            const Vec3 normal = cross(corners[1] - corners[0], corners[2] - corners[0]);
            const float n = length(normal);
            if (n <= 0.0f) {
                continue;
            }
            // Lit from both sides: the exporters do not agree on the winding.
            const float facing = std::fabs(dot(normal, light)) / (n * lightLength);
            raster.fill(corners, shaded(colour, 0.3f + 0.7f * facing));
        }
    }
    return picture;
}

}  // namespace gantrix::preview
