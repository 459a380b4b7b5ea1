// preview_model_bench: how long the preview takes to read each model file (goal: 20 ms at most)
// and to skin it at a pose, the memory each read model holds, the process's peak resident memory
// with every model read once, and the software picture of all the models in a row at 960x720
// (median and 99th percentile; goal of a live frame: 16.7 ms). Figures are printed, never
// asserted.
//
//   preview_model_bench [model folder]   default: the show's models beside the source tree
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "preview/model/model_reader.h"
#include "preview/model/pose.h"
#include "preview/scene/render.h"

namespace {

using namespace gantrix::preview;
using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The bytes a read model holds in its containers (names and small fixed parts left out).
std::size_t heldBytes(const Model& model) {
    std::size_t bytes = model.nodes.capacity() * sizeof(ModelNode) +
                        model.vertices.capacity() * sizeof(Vec3) +
                        model.triangles.capacity() * sizeof(model.triangles[0]) +
                        model.influences.capacity() * sizeof(model.influences[0]);
    for (const auto& influences : model.influences) {
        bytes += influences.capacity() * sizeof(Influence);
    }
    for (const Animation& animation : model.animations) {
        bytes += animation.times.capacity() * sizeof(float);
        for (const AnimationTrack& track : animation.tracks) {
            bytes += sizeof(track) + track.keys.capacity() * sizeof(PosQuat);
        }
    }
    return bytes;
}

// The process's peak resident memory in kB (VmHWM), or -1.
long peakResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder = argc > 1 ? argv[1] : GANTRIX_SHARED_MODELS;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".lta") {
            files.push_back(entry.path());
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "preview_model_bench: no .lta files in %s\n", folder.c_str());
        return 1;
    }
    std::sort(files.begin(), files.end());
    constexpr int kRounds = 25;
    std::printf("%-20s %8s %8s %8s %10s %10s %10s\n", "model", "bytes", "vertices", "nodes",
                "load med", "load max", "skin med");
    std::vector<Model> kept;
    for (const auto& file : files) {
        std::vector<double> loads;
        std::vector<double> skins;
        Model model;
        for (int round = 0; round < kRounds; ++round) {
            LtaError error;
            const auto start = Clock::now();
            if (!readModel(file.string(), model, error)) {
                std::fprintf(stderr, "%s\n", error.message().c_str());
                return 1;
            }
            loads.push_back(milliseconds(Clock::now() - start));
            std::vector<JointRule> joints;
            std::vector<float> values;
            for (const ModelNode& node : model.nodes) {
                joints.push_back({0, node.name, -45, 45, {0, 0, 1}, JointAction::Rotate});
                values.push_back(50.0f);
            }
            const auto posed = Clock::now();
            const auto vertices =
                skinVertices(model, poseNodes(model, joints, values, ValueReading::Default));
            skins.push_back(milliseconds(Clock::now() - posed));
            if (vertices.size() != model.vertices.size()) {
                return 1;
            }
        }
        std::sort(loads.begin(), loads.end());
        std::sort(skins.begin(), skins.end());
        std::printf("%-20s %8zu %8zu %8zu %8.2fms %8.2fms %8.3fms\n", file.filename().c_str(),
                    static_cast<std::size_t>(std::filesystem::file_size(file)),
                    model.vertices.size(), model.nodes.size(), loads[loads.size() / 2],
                    loads.back(), skins[skins.size() / 2]);
        kept.push_back(std::move(model));
    }
    std::size_t held = 0;
    for (const Model& model : kept) {
        held += heldBytes(model);
    }
    std::printf(
        "\nall %zu models read and kept: %.1f kB held by the models, peak resident %ld kB\n",
        kept.size(), static_cast<double>(held) / 1024.0, peakResidentKb());
    std::printf(
        "goal: each load <= 20 ms (median over %d rounds shown; max includes a cold read)\n",
        kRounds);

    // Every model in a row along X, each joint half way, seen from a camera that takes in all.
    PreviewScene scene;
    float x = -static_cast<float>(kept.size() - 1) * 15.0f;
    for (Model& model : kept) {
        PuppetView puppet;
        for (const ModelNode& node : model.nodes) {
            puppet.joints.push_back({0, node.name, -45, 45, {0, 0, 1}, JointAction::Rotate});
            puppet.values.push_back(50.0f);
        }
        puppet.placement = placementOf({x, 0, 0}, {1, 1, 1}, {0, 0, 0});
        puppet.model = std::move(model);
        scene.puppets.push_back(std::move(puppet));
        x += 30.0f;
    }
    scene.camera.position = {0, 10, -170};
    std::vector<double> frames;
    std::size_t drawn = 0;
    for (int round = 0; round < 200; ++round) {
        const auto start = Clock::now();
        const Picture picture = renderScene(scene, 960, 720);
        frames.push_back(milliseconds(Clock::now() - start));
        drawn = 0;
        for (const uint32_t pixel : picture.pixels) {
            drawn += pixel != kBackground;
        }
    }
    std::sort(frames.begin(), frames.end());
    std::printf(
        "software picture of the %zu models at 960x720 (%zu pixels drawn): median %.2f ms, "
        "p99 %.2f ms over %zu frames\n",
        scene.puppets.size(), drawn, frames[frames.size() / 2], frames[frames.size() * 99 / 100],
        frames.size());
    return 0;
}
