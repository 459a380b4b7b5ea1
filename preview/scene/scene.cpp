/*
 * Loads a stage scene into a PreviewScene and works out where its puppets and their nodes stand.
 * loadScene follows the names from the scene to each mapping and on to the model text, collecting
 * problems instead of stopping at the first bad puppet. Placements are stored, not computed on
 * use, so placePuppets must run after the order or a puppet's position, scale or orientation
 * changes. puppetNodes and animationDone share one test of what counts as a playing animation, so
 * they cannot disagree.
 */
#include "preview/scene/scene.h"

#include <cstdlib>

#include "controller/files/mapping_info.h"
#include "controller/files/scene_info.h"
#include "controller/mapping/paths.h"
#include "preview/model/mapping_joints.h"
#include "preview/model/model_reader.h"

namespace gantrix::preview {

namespace {

Vec3 vec(const Vector3f& v) {
    return {v.x, v.y, v.z};
}

// The folder of a path, "." for a bare file name, so that names found beside it stay relative.
std::string folderOrHere(const std::string& path) {
    const std::string folder = folderOf(path);
    return folder.empty() ? "." : folder;
}

// The model text beside a model path: "models\toblin.ltb" is read from "models\toblin.lta".
std::string modelTextPath(std::string path) {
    // Only a lower-case ".ltb" with something before it is changed; other paths pass through as
    // they are.
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".ltb") == 0) {
        path.back() = 'a';
    }
    return path;
}

}  // namespace

Mat4 placementOf(Vec3 position, Vec3 scale, Vec3 orientation, EulerOrder order) {
    Mat4 s;
    s.at(0, 0) = scale.x;
    s.at(1, 1) = scale.y;
    s.at(2, 2) = scale.z;
    const Mat4 x = Mat4::rotate({1, 0, 0}, orientation.x);
    const Mat4 y = Mat4::rotate({0, 1, 0}, orientation.y);
    const Mat4 z = Mat4::rotate({0, 0, 1}, orientation.z);
    // Column vectors: the turn written last applies first.
    const Mat4 turns = order == EulerOrder::XYZ ? z * y * x : x * y * z;
    return Mat4::translate(position) * turns * s;
}

void placePuppets(PreviewScene& scene) {
    for (PuppetView& puppet : scene.puppets) {
        puppet.placement =
            placementOf(puppet.position, puppet.scale, puppet.orientation, scene.order);
    }
}

namespace {

// The key of an animation shown at `elapsed` seconds: the last key whose time has come.
std::size_t keyAt(const Animation& animation, double elapsed) {
    // Times count from the first key: with keys at 500, 700 and 1000 ms and 0.25 s elapsed, the
    // offsets 0, 200 and 500 against 250 give key 1. Before the start it stays at key 0.
    std::size_t key = 0;
    const double ms = elapsed * 1000.0;
    for (std::size_t k = 0; k < animation.times.size(); ++k) {
        if (static_cast<double>(animation.times[k] - animation.times.front()) <= ms) {
            key = k;
        }
    }
    return key;
}

// Null for an index outside the model's animations or an animation without keys, so callers may
// use front() and back() of the times unchecked. The pointer leads into the puppet's own model.
const Animation* playing(const PuppetView& puppet) {
    if (puppet.animation < 0 ||
        static_cast<std::size_t>(puppet.animation) >= puppet.model.animations.size()) {
        return nullptr;
    }
    const Animation& animation =
        puppet.model.animations[static_cast<std::size_t>(puppet.animation)];
    return animation.times.empty() ? nullptr : &animation;
}

}  // namespace

bool animationDone(const PuppetView& puppet, double seconds) {
    const Animation* animation = playing(puppet);
    if (animation == nullptr) {
        return true;
    }
    // Key times are in milliseconds, the clock in seconds. The comparison is strict, so the last
    // key still shows at the exact moment the length is reached.
    const double length = (animation->times.back() - animation->times.front()) / 1000.0;
    return seconds - puppet.animationStart > length;
}

std::vector<Mat4> puppetNodes(const PuppetView& puppet, ValueReading reading, double seconds) {
    const Animation* animation = playing(puppet);
    if (animation != nullptr && !animationDone(puppet, seconds)) {
        return animationNodes(puppet.model, *animation,
                              keyAt(*animation, seconds - puppet.animationStart));
    }
    return poseNodes(puppet.model, puppet.joints, puppet.values, reading);
}

bool loadScene(const std::string& ssfPath, PreviewScene& scene,
               std::vector<std::string>& problems) {
    // Clearing first keeps a second load from adding to the old puppets. It also resets the order
    // to X, Y, Z, which the placements below are built with.
    scene = PreviewScene{};
    SceneInfo info(localPath(ssfPath));
    if (!info.Read()) {
        problems.push_back(ssfPath + ": not a readable stage scene");
        return false;
    }
    const std::string folder = folderOrHere(ssfPath);
    for (std::size_t i = 0; i < info.NumPuppets(); ++i) {
        PuppetInfo puppet;
        info.GetPuppet(puppet, i);
        PuppetView view;
        view.position = vec(puppet.position);
        view.scale = vec(puppet.scale);
        view.orientation = vec(puppet.orientation);
        view.placement = placementOf(view.position, view.scale, view.orientation);
        // Only the file name of the mapping's path is used: "..\rez\a.rgm" is looked for as a.rgm
        // in the scene's own folder.
        const std::string rgmPath = localPath(folder + "\\" + fileNameOf(puppet.rgm));
        MappingInfo mapping(rgmPath);
        MappingHeader header;
        std::string error;
        // The error text stays empty when one of the first two steps fails, as readMappingJoints
        // is then not reached; the general message covers that case.
        if (!mapping.Read() || !mapping.GetHeader(header) ||
            !readMappingJoints(rgmPath, view.joints, error)) {
            problems.push_back(error.empty() ? rgmPath + ": not a readable puppet mapping" : error);
            scene.puppets.push_back(std::move(view));
            continue;
        }
        view.name = header.name;
        view.values.assign(view.joints.size(), 0.0f);
        const std::string modelPath =
            localPath(folderOrHere(rgmPath) + "\\" + modelTextPath(header.model));
        LtaError modelError;
        // A failed model does not end this puppet's turn: its name, joints and values are kept.
        if (!readModel(modelPath, view.model, modelError)) {
            problems.push_back(modelError.message());
        }
        scene.puppets.push_back(std::move(view));
    }
    SceneHeader header;
    info.GetHeader(header);
    const long main = std::strtol(header.maincamera, nullptr, 10);
    for (std::size_t i = 0; i < info.NumCameras(); ++i) {
        CameraInfo camera;
        info.GetCamera(camera, i);
        // The first camera serves until one with the main id turns up, so an unknown id still
        // gives a view. If several share the id, the last one wins.
        if (i == 0 || camera.id == main) {
            scene.camera = {vec(camera.position), vec(camera.orientation)};
        }
    }
    return true;
}

}  // namespace gantrix::preview
