#pragma once

#include <string>
#include <vector>

#include "controller/engine/target_names.h"
#include "controller/files/settings_info.h"

namespace gantrix {

// One line per shaping attribute a setting's reader ignored, naming the map by its number in the
// file and its part as the tree shows it, for where the user looks (the status line and
// debug.txt in the window, standard error headless):
//   map 3 (Alpha/Head turn): curve="0" is not a positive number; that link is sent unshaped
// A map whose other shaping stays is "sent without it"; a part the scene does not have is named
// by its target numbers.
std::vector<std::string> shapingProblemLines(const std::vector<ShapingProblem>& problems,
                                             const TargetNames* names);

}  // namespace gantrix
