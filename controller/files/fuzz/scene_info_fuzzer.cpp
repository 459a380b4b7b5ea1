// libFuzzer target: SceneInfo::Read on arbitrary bytes in memory, then every record copied out.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "controller/files/fuzz/fuzz_input.h"
#include "controller/files/scene_info.h"

using gantrix::fuzzing::checkTerminated;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gantrix::SceneInfo scene("input.ssf");
    scene.useText(gantrix::fuzzing::asText(data, size));
    const bool read = scene.Read();
    // The counts are tested only after a failed read; a successful one may leave any of the three
    // lists empty or filled.
    if (!read && (scene.NumPuppets() != 0 || scene.NumSounds() != 0 || scene.NumCameras() != 0)) {
        std::abort();  // a failed read leaves the lists empty
    }
    gantrix::SceneHeader header;
    scene.GetHeader(header);
    // The field goes in as an array reference, so the scan covers its declared width and aborts if
    // no zero byte turns up there.
    checkTerminated(header.world);
    checkTerminated(header.maincamera);
    checkTerminated(header.nickname);
    checkTerminated(header.server);
    gantrix::PuppetInfo puppet;
    for (size_t i = 0; scene.GetPuppet(puppet, i); ++i) checkTerminated(puppet.rgm);
    gantrix::SoundInfo sound;
    for (size_t i = 0; scene.GetSound(sound, i); ++i) {
        checkTerminated(sound.name);
        checkTerminated(sound.file);
    }
    gantrix::CameraInfo camera;
    for (size_t i = 0; scene.GetCamera(camera, i); ++i) checkTerminated(camera.name);
    // Refused inputs return zero as well, so libFuzzer may keep them in its corpus when they reach
    // new code.
    return 0;
}
