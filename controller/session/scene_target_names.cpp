/*
 * Builds the table of OSC names for one scene by walking its puppets, sounds, cameras and fixed
 * entries and adding each target to a single TargetNames. sceneTargetNames creates the table, lets
 * namePuppet fill in the joints and animations of one puppet at a time, and hands the result out
 * as const. The order of the adds matters, because a later target whose address is already taken
 * gets a numbered one.
 */
#include "controller/session/scene_target_names.h"

#include "controller/files/mapping_info.h"
#include "controller/files/scene_info.h"
#include "controller/mapping/controllable_part.h"
#include "controller/mapping/paths.h"
#include "controller/mapping/target_numbering.h"

namespace gantrix {

namespace {

// `position` is the puppet's place in the scene, not an id from a file. It is part of every key
// added here, so two puppets that share one RGM still get separate entries.
void namePuppet(TargetNames& names, int32_t position, const std::string& rgmPath) {
    MappingInfo mapping(rgmPath);
    mapping.Read();  // what could be read is named, as the tree shows it
    MappingHeader header;
    mapping.GetHeader(header);
    for (size_t i = 0; i < mapping.NumJoints(); ++i) {
        JointInfo joint;
        mapping.GetJoint(joint, i);
        names.add(actionOfJoint(joint.action), position, joint.id, header.name,
                  cutLabel(joint.desc));
    }
    for (size_t i = 0; i < mapping.NumAnimations(); ++i) {
        AnimationInfo animation;
        mapping.GetAnimation(animation, i);
        names.add(kPlayAnimation, position, animation.id, header.name, cutLabel(animation.name));
    }
}

}  // namespace

std::shared_ptr<const TargetNames> sceneTargetNames(const std::string& ssfPath,
                                                    const std::string& workFolder) {
    auto names = std::make_shared<TargetNames>();
    SceneInfo scene(localPath(ssfPath));
    scene.Read();
    for (size_t position = 0; position < scene.NumPuppets(); ++position) {
        PuppetInfo puppet;
        scene.GetPuppet(puppet, position);
        // Only the file name of the stored RGM path is used, so a scene written with other folders
        // still finds its puppets in the work folder.
        namePuppet(*names, static_cast<int32_t>(position),
                   localPath(workFolder + "\\" + fileNameOf(puppet.rgm)));
    }
    for (size_t i = 0; i < scene.NumSounds(); ++i) {
        SoundInfo sound;
        scene.GetSound(sound, i);
        // Sounds and cameras are keyed by the id from the scene file, unlike puppets, with 0 in
        // the joint's place: camera 3 becomes (kCameraView, 3, 0).
        names->add(kPlaySound, sound.id, 0, kSoundsText, cutLabel(sound.name));
    }
    for (size_t i = 0; i < scene.NumCameras(); ++i) {
        CameraInfo camera;
        scene.GetCamera(camera, i);
        names->add(kCameraView, camera.id, 0, kCameraViewsText, cutLabel(camera.name));
    }
    // The group level adds nothing to the address: only the top text and the leaf text go in, as
    // in "/Camera/Right".
    for (const FixedTopLevel& top : fixedTopLevels()) {
        for (const FixedGroup& group : top.groups) {
            for (const FixedLeaf& leaf : group.leaves)
                names->add(leaf.action, leaf.object, leaf.joint, top.text, leaf.text);
        }
    }
    return names;
}

}  // namespace gantrix
