#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "controller/files/read_conventions.h"
#include "controller/files/xml_file.h"
#include "formats/rgm_names.h"

namespace gantrix {

// Element and attribute names of the puppet mapping file (RGM).
namespace rgm {
using namespace ::formats::rgm;
}  // namespace rgm

// The root attributes of a mapping: the puppet's name and its model, texture and icon paths, the
// paths as stored in the file (backslashes still doubled).
struct MappingHeader {
    char name[64] = {};
    char type[32] = {};
    char model[255] = {};
    char texture[255] = {};
    char icon[255] = {};
};

struct JointInfo {
    int16_t id = 0;
    char node[64] = {};
    float min = 0.0f;  // stays 0 when the text does not start with a number
    float max = 0.0f;
    Vector3f vector;
    char action[64] = {};
    char desc[255] = {};
};

struct AnimationInfo {
    int16_t id = 0;  // the animation's index in the model's animation list
    char name[64] = {};
};

// The controller's reader of one puppet mapping file. Stricter than the file manager's load in
// that the root must be "rgm"; more lenient in that a joint or animation with a missing attribute,
// or a joint whose vector does not give three numbers, is dropped (later items move up), and
// comments or other nodes are skipped.
class MappingInfo : public XmlFile {
public:
    explicit MappingInfo(std::string path) : XmlFile(std::move(path)) {}

    // Parses the file and fills the header and both lists. False when the file cannot be parsed or
    // its root is not "rgm"; the lists then stay empty.
    bool Read();

    bool GetHeader(MappingHeader& header) const;
    size_t NumJoints() const { return joints_.size(); }
    // False, leaving `joint` untouched, when the index is not below NumJoints().
    bool GetJoint(JointInfo& joint, size_t index) const;
    size_t NumAnimations() const { return animations_.size(); }
    bool GetAnimation(AnimationInfo& animation, size_t index) const;

private:
    void readHeader(const XmlNode* root);
    void readJoint(const XmlNode* element);
    void readAnimation(const XmlNode* element);

    MappingHeader header_;
    std::vector<JointInfo> joints_;
    std::vector<AnimationInfo> animations_;
};

}  // namespace gantrix
