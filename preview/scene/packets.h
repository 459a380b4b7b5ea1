#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "controller/engine/command_record.h"
#include "preview/scene/scene.h"

// Packets applied to the preview's scene, as the renderer takes them: a joint record (rotate or
// move, target field a 0 or 1) sets the value of the joint with that id (field c) of the puppet at
// that place in the scene (field b). An animation record (a 2) going above 0 plays the animation
// of index c of puppet b once. Records for parts the scene does not have change nothing; the
// animation, sound, camera and scene records are told as captions; lights are not drawn.
namespace gantrix::preview {

// What the records last said, for the captions and for telling an animation's value going above
// 0 from one staying there.
struct CommandMemory {
    std::vector<CommandRecord> last;  // the latest record of each target seen
};

// Applies one cycle's records; `seconds` (the caller's clock) starts animations. Each animation,
// sound, camera or scene record whose value changed adds its caption to `captions`.
void applyRecords(const Batch& records, PreviewScene& scene, CommandMemory& memory, double seconds,
                  std::vector<std::string>& captions);

// The caption of an animation, sound, camera or scene record ("Animation 1 of Toblin: 100"); empty
// for the other kinds.
std::string captionOf(const CommandRecord& record, const PreviewScene& scene);

// Applies one packet text ("{a:b:c:value;...}"); false when it is not a well-formed packet.
bool applyPacket(std::string_view packet, PreviewScene& scene);

// Applies every packet of a packet log's text (one packet per line; the log's header line and
// blank lines are passed over). False at the first line that is not a packet, with `problem`
// naming `file` and the line.
bool applyPacketLog(std::string_view text, const std::string& file, PreviewScene& scene,
                    std::string& problem);

}  // namespace gantrix::preview
