/*
 * Turns one mapping document into a header record and two flat lists that callers copy out by
 * index. Read checks the root, fills the header, then walks the root's children once and hands
 * each joint or animation element to its own reader. Those readers build a local record and append
 * it only after the last attribute was found, so the lists hold no half-filled items. The getters
 * give useful data only after Read has returned true.
 */
#include "controller/files/mapping_info.h"

#include <optional>

namespace gantrix {
namespace {

// The step through uint16_t makes the cut plain modulo 65536 arithmetic: 70000 becomes 70000 -
// 65536 = 4464, and 65535 becomes -1.
int16_t low16(int32_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

}  // namespace

bool MappingInfo::Read() {
    const XmlNode* mapping = checkedRoot(rgm::kRgm);
    if (mapping == nullptr)
        return false;
    readHeader(mapping);
    // The walk stays on one level, so an animation nested inside another element is not found.
    // File order becomes list order.
    for (const XmlNode* child = firstChild(mapping); child != nullptr; child = nextSibling(child)) {
        if (isElement(child, rgm::kJoint)) {
            readJoint(child);
        } else if (isElement(child, rgm::kAnimation)) {
            readAnimation(child);
        }
    }
    return true;
}

// The header attributes are read in their fixed order; the first absent one ends the header, and
// the fields after it stay empty.
void MappingInfo::readHeader(const XmlNode* root) {
    const auto name = attribute(root, rgm::kName);
    if (!name)
        return;
    copyField(header_.name, *name);
    const auto type = attribute(root, rgm::kType);
    if (!type)
        return;
    copyField(header_.type, *type);
    const auto model = attribute(root, rgm::kModel);
    if (!model)
        return;
    copyField(header_.model, *model);
    const auto texture = attribute(root, rgm::kTexture);
    if (!texture)
        return;
    copyField(header_.texture, *texture);
    const auto icon = attribute(root, rgm::kIcon);
    if (!icon)
        return;
    copyField(header_.icon, *icon);
}

// A joint reads its attributes in order; a missing one, or a vector that does not give three
// numbers, drops the joint. The limits are scanned without a check, as the format allows any text.
void MappingInfo::readJoint(const XmlNode* element) {
    JointInfo joint;
    const auto id = attribute(element, rgm::kId);
    if (!id)
        return;
    joint.id = low16(decimalValue(*id));
    const auto node = attribute(element, rgm::kNode);
    if (!node)
        return;
    copyField(joint.node, *node);
    const auto min = attribute(element, rgm::kMin);
    if (!min)
        return;
    scanFloat(*min, joint.min);
    const auto max = attribute(element, rgm::kMax);
    if (!max)
        return;
    scanFloat(*max, joint.max);
    const auto vector = attribute(element, rgm::kVector);
    // The presence test has to come first, because the right side dereferences the optional.
    if (!vector || !scanVector(*vector, joint.vector))
        return;
    const auto action = attribute(element, rgm::kAction);
    if (!action)
        return;
    copyField(joint.action, *action);
    const auto desc = attribute(element, rgm::kDesc);
    if (!desc)
        return;
    copyField(joint.desc, *desc);
    // Reached only when all seven attributes were present. After a drop, a joint's position in the
    // list no longer matches its place in the file, so the id must not be used as an index.
    joints_.push_back(joint);
}

void MappingInfo::readAnimation(const XmlNode* element) {
    AnimationInfo animation;
    const auto id = attribute(element, rgm::kId);
    if (!id)
        return;
    animation.id = low16(decimalValue(*id));
    const auto name = attribute(element, rgm::kName);
    if (!name)
        return;
    copyField(animation.name, *name);
    animations_.push_back(animation);
}

// Succeeds even before Read or after a failed one; the record then holds empty texts.
bool MappingInfo::GetHeader(MappingHeader& header) const {
    header = header_;
    return true;
}

bool MappingInfo::GetJoint(JointInfo& joint, size_t index) const {
    // An empty list already refuses index 0.
    if (index >= joints_.size())
        return false;
    joint = joints_[index];
    return true;
}

bool MappingInfo::GetAnimation(AnimationInfo& animation, size_t index) const {
    if (index >= animations_.size())
        return false;
    animation = animations_[index];
    return true;
}

}  // namespace gantrix
