// libFuzzer target: MappingInfo::Read on arbitrary bytes in memory, then every record copied out.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "controller/files/fuzz/fuzz_input.h"
#include "controller/files/mapping_info.h"

using gantrix::fuzzing::checkTerminated;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gantrix::MappingInfo mapping("input.rgm");
    mapping.useText(gantrix::fuzzing::asText(data, size));
    const bool read = mapping.Read();
    // A failed read must leave no joints or animations behind; the abort makes libFuzzer report
    // the input as a crash.
    if (!read && (mapping.NumJoints() != 0 || mapping.NumAnimations() != 0))
        std::abort();
    // There is no early return after a failed read, so the header's texts must come out terminated
    // even then.
    gantrix::MappingHeader header;
    mapping.GetHeader(header);
    checkTerminated(header.name);
    checkTerminated(header.type);
    checkTerminated(header.model);
    checkTerminated(header.texture);
    checkTerminated(header.icon);
    gantrix::JointInfo joint;
    // GetJoint's false is the only way out: if it accepts just indexes 0 and 1, the call with 2
    // ends the loop.
    for (size_t i = 0; mapping.GetJoint(joint, i); ++i) {
        checkTerminated(joint.node);
        checkTerminated(joint.action);
        checkTerminated(joint.desc);
    }
    gantrix::AnimationInfo animation;
    for (size_t i = 0; mapping.GetAnimation(animation, i); ++i) checkTerminated(animation.name);
    return 0;
}
