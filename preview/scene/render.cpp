/*
 * Draws a scene into an array of pixels on the processor. renderScene sizes the picture, takes
 * camera-space triangles that are already lit from viewScene, and hands them one by one to
 * Raster::fill, which projects each and tests its pixels against a depth buffer. The raster holds
 * a reference to the picture, so pixels and depth share one size and one index.
 */
#include "preview/scene/render.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace gantrix::preview {

namespace {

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
        // The weights below divide by this area, so a triangle seen as a line or a point is
        // dropped here. Its sign is kept on purpose: it cancels in the weights, so both windings
        // fill.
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
                // A larger 1/z is nearer, and the starting 0 stands for infinitely far. At equal
                // depth the triangle drawn first stays.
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
    // A zero or negative size becomes one pixel, which keeps the focal length above zero.
    picture.width = std::max(1, width);
    picture.height = std::max(1, height);
    const auto count =
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    picture.pixels.assign(count, kBackground);
    Raster raster{picture, std::vector<float>(count, 0.0f), 1.0f};
    // Half the height over the tangent of half the angle: 240 rows at 60 degrees give 120 / 0.577,
    // about 208 pixels.
    raster.focal = static_cast<float>(picture.height) / 2.0f /
                   std::tan(kFieldOfViewDegrees * 3.14159265358979f / 360.0f);
    for (const ShadedTriangle& triangle :
         viewScene(scene, viewOf(scene.camera), 0.0, false).triangles) {
        raster.fill(triangle.corners, triangle.colour);
    }
    return picture;
}

}  // namespace gantrix::preview
