#pragma once

#include <string>

#include "filemanager/rgm/rgm_document.h"

namespace toblins::bench {

// The largest puppet mapping an RGM holds: 32,767 joints, alternately rotating and translating,
// under a model file of `model`.
inline clsRGM largestPuppet(const std::string& model) {
    clsRGM rgm;
    rgm.SetName("Centipede");
    rgm.SetModel(model);
    for (int i = 0; i < 32767; ++i) {
        clsJoint joint;
        joint.Node = "segment" + std::to_string(i);
        joint.Min = "-90.0";
        joint.Max = "90.0";
        joint.VectorX = "1.0";
        joint.VectorY = "0.0";
        joint.VectorZ = "0.0";
        joint.Action = i % 2 ? "rotate" : "translate";
        joint.Description = "rotate segment" + std::to_string(i);
        rgm.AddJoint(joint);
    }
    return rgm;
}

}  // namespace toblins::bench
