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
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".ltb") == 0) {
        path.back() = 'a';
    }
    return path;
}

}  // namespace

Mat4 placementOf(Vec3 position, Vec3 scale, Vec3 orientation) {
    Mat4 s;
    s.at(0, 0) = scale.x;
    s.at(1, 1) = scale.y;
    s.at(2, 2) = scale.z;
    return Mat4::translate(position) * Mat4::rotate({0, 0, 1}, orientation.z) *
           Mat4::rotate({0, 1, 0}, orientation.y) * Mat4::rotate({1, 0, 0}, orientation.x) * s;
}

bool loadScene(const std::string& ssfPath, PreviewScene& scene,
               std::vector<std::string>& problems) {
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
        view.placement =
            placementOf(vec(puppet.position), vec(puppet.scale), vec(puppet.orientation));
        const std::string rgmPath = localPath(folder + "\\" + fileNameOf(puppet.rgm));
        MappingInfo mapping(rgmPath);
        MappingHeader header;
        std::string error;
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
        if (i == 0 || camera.id == main) {
            scene.camera = {vec(camera.position), vec(camera.orientation)};
        }
    }
    return true;
}

}  // namespace gantrix::preview
