/*
 * Converts the joints that MappingInfo reads from a mapping file into JointRule values, turning
 * each action word into a JointAction. One unknown action rejects the whole file, so the caller
 * gets all the joints or an empty list.
 */
#include "preview/model/mapping_joints.h"

#include <cstring>

#include "controller/files/mapping_info.h"

namespace gantrix::preview {

bool readMappingJoints(const std::string& path, std::vector<JointRule>& joints,
                       std::string& error) {
    joints.clear();
    MappingInfo mapping(path);
    if (!mapping.Read()) {
        error = path + ": not a readable puppet mapping";
        return false;
    }
    for (std::size_t i = 0; i < mapping.NumJoints(); ++i) {
        JointInfo info;
        mapping.GetJoint(info, i);
        JointRule rule;
        rule.id = info.id;
        rule.node = info.node;
        rule.min = info.min;
        rule.max = info.max;
        rule.vector = {info.vector.x, info.vector.y, info.vector.z};
        // The comparison is exact and case-sensitive, so "Rotate" would be refused.
        if (std::strcmp(info.action, "rotate") == 0) {
            rule.action = JointAction::Rotate;
        } else if (std::strcmp(info.action, "translate") == 0) {
            rule.action = JointAction::Translate;
        } else {
            error = path + ": joint " + std::to_string(info.id) + " (" + rule.node +
                    "): action \"" + info.action + "\" is neither rotate nor translate";
            // Drops the joints already converted: a bad third joint must not leave the first two
            // behind.
            joints.clear();
            return false;
        }
        joints.push_back(std::move(rule));
    }
    return true;
}

}  // namespace gantrix::preview
