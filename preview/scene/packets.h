#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "preview/scene/scene.h"

// Packets applied to the preview's scene, as the renderer takes them: a joint record (rotate or
// move, target field a 0 or 1) sets the value of the joint with that id (field c) of the puppet at
// that place in the scene (field b). Records for parts the scene does not have change nothing; the
// other kinds of record (animations, sounds, lights, scene and camera changes) are not drawn yet.
namespace gantrix::preview {

// Applies one packet text ("{a:b:c:value;...}"); false when it is not a well-formed packet.
bool applyPacket(std::string_view packet, PreviewScene& scene);

// Applies every packet of a packet log's text (one packet per line; the log's header line and
// blank lines are passed over). False at the first line that is not a packet, with `problem`
// naming `file` and the line.
bool applyPacketLog(std::string_view text, const std::string& file, PreviewScene& scene,
                    std::string& problem);

}  // namespace gantrix::preview
