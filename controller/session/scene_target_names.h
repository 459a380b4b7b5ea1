#pragma once

#include <memory>
#include <string>

#include "controller/engine/target_names.h"

namespace gantrix {

// The named OSC addresses of every part of a scene, from the labels the tree of parts shows:
// "/<puppet>/<joint or animation>" for each puppet (named in its RGM), "/Sounds/<sound>",
// "/Camera views/<camera>" and the scene-wide fixed entries ("/Scene/Change of scene",
// "/Camera/Forward", ...), each cleaned of the characters OSC forbids. Puppets are read in the
// scene's order, so when two share a name the first one keeps the plain address.
//
// `ssfPath` and `workFolder` are as the tree is built from them: puppets' RGM files are looked up
// by file name in the work folder. A scene or RGM that cannot be read names what it could read.
std::shared_ptr<const TargetNames> sceneTargetNames(const std::string& ssfPath,
                                                    const std::string& workFolder);

}  // namespace gantrix
