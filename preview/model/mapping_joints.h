#pragma once

#include <string>
#include <vector>

#include "preview/model/pose.h"

// A puppet mapping's joints (RGM) as the pose reads them, through the controller's own reader.
namespace gantrix::preview {

// Reads the mapping file at `path` and fills `joints` in file order. False, with `error` said for
// the user, when the file cannot be read or a joint's action is neither "rotate" nor "translate".
bool readMappingJoints(const std::string& path, std::vector<JointRule>& joints, std::string& error);

}  // namespace gantrix::preview
