/*
 * Builds the user-facing text for ignored map attributes in a single pass that keeps the input
 * order and holds no state between calls.
 */
#include "controller/session/shaping_problems.h"

namespace gantrix {

std::vector<std::string> shapingProblemLines(const std::vector<ShapingProblem>& problems,
                                             const TargetNames* names) {
    std::vector<std::string> lines;
    for (const ShapingProblem& problem : problems) {
        const MapRecord& map = problem.record;
        std::string part =
            names != nullptr ? names->label(map.action, map.object, map.joint) : std::string();
        // Reached both without a names table and when the table gives an empty label, so target 0,
        // 0, 1 shows as "target 0,0,1".
        if (part.empty())
            part = "target " + std::to_string(map.action) + "," + std::to_string(map.object) + "," +
                   std::to_string(map.joint);
        // The shaping flag is tested first, because the identity test only chooses between the two
        // shaping endings.
        lines.push_back("map " + std::to_string(problem.map) + " (" + part +
                        "): " + problem.attribute + "=\"" + problem.text + "\" " + problem.why +
                        (!problem.shaping           ? "; that link is read without it"
                         : map.shaping.isIdentity() ? "; that link is sent unshaped"
                                                    : "; that link is sent without it"));
    }
    return lines;
}

}  // namespace gantrix
