#pragma once

#include <cstdint>
#include <vector>

#include "preview/scene/stage_view.h"

// The preview's picture drawn in software: every puppet's skinned mesh, flat shaded, seen from the
// scene's camera. Needs no graphics card, so pictures for tests and documents come out the same on
// every machine.
namespace gantrix::preview {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, row by row from the top
};

constexpr uint32_t kBackground = 0xff30343aU;

// The camera sees along its +Z, +Y up and +X to the right (the stage's left-handed convention),
// turned by its orientation, with a vertical field of view of 60 degrees. The puppets stand at
// their joint values (no animation plays in a still picture).
Picture renderScene(const PreviewScene& scene, int width, int height);

}  // namespace gantrix::preview
