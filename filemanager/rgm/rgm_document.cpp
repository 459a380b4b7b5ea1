#include "filemanager/rgm/rgm_document.h"

#include <stdexcept>
#include <utility>

#include "filemanager/common/paths.h"
#include "filemanager/common/vector_text.h"
#include "filemanager/common/xml_dom.h"
#include "formats/rgm_names.h"

namespace toblins {
namespace {

// The RGM format: a new document starts from its bare root; the names are the shared ones.
constexpr const char* kRootText = "<rgm></rgm>";
using namespace ::formats::rgm;

// A path as the file stores it: relative to the base folder, lower case, every backslash doubled.
std::string storedPath(const std::string& path) {
    return DoubleBackslashes(MakeRelative(path, BaseFolder()));
}

// A stored path read back: doubled backslashes made single, the base folder in front (also of an
// empty or absolute path, as the format defines).
std::string fullPath(const std::string& stored) {
    return BaseFolder() + SingleBackslashes(stored);
}

// Reads a joint's attributes straight into its fields; `vector` is room for the vector text that
// the caller reuses from joint to joint. False when an attribute is missing or the vector has not
// three components.
bool readJoint(const clsXmlElement& element, clsJoint& joint, std::string& vector) {
    return element.ReadAttribute(kId, joint.Id) && element.ReadAttribute(kNode, joint.Node) &&
           element.ReadAttribute(kMin, joint.Min) && element.ReadAttribute(kMax, joint.Max) &&
           element.ReadAttribute(kVector, vector) && element.ReadAttribute(kAction, joint.Action) &&
           element.ReadAttribute(kDesc, joint.Description) &&
           SplitVector(vector, joint.VectorX, joint.VectorY, joint.VectorZ);
}

// The joints and the animations among the children, counted in one walk.
std::pair<std::size_t, std::size_t> countJointsAndAnimations(const clsXmlElement& parent) {
    std::size_t joints = 0;
    std::size_t animations = 0;
    for (clsXmlNode node = parent.FirstChild(); node.IsValid(); node = node.NextSibling()) {
        const auto element = node.AsElement();
        if (element) {
            joints += element->HasTagName(kJoint) ? 1 : 0;
            animations += element->HasTagName(kAnimation) ? 1 : 0;
        }
    }
    return {joints, animations};
}

void checkPosition(int i, std::size_t size) {
    if (i < 0 || static_cast<std::size_t>(i) >= size) {
        throw std::out_of_range("list position out of range");
    }
}

}  // namespace

bool clsRGM::Load(const std::string& strFile) {
    clsXmlDocument dom;
    return dom.Load(ResolveStoredPath(strFile)) && Read(dom);
}

bool clsRGM::LoadText(std::string_view text) {
    clsXmlDocument dom;
    return dom.LoadXml(text) && Read(dom);
}

bool clsRGM::Read(const clsXmlDocument& dom) {
    const clsXmlElement root = dom.DocumentElement();  // its name is not checked

    const auto name = root.GetAttribute(kName);
    if (!name) {
        return false;
    }
    name_ = *name;
    const auto model = root.GetAttribute(kModel);
    if (!model) {
        return false;
    }
    model_ = fullPath(*model);
    // An absent or empty texture or icon means none; the field is emptied rather than left with
    // the value of an earlier load.
    const auto texture = root.GetAttribute(kTexture);
    texture_ = (texture && !texture->empty()) ? fullPath(*texture) : std::string();
    const auto icon = root.GetAttribute(kIcon);
    icon_ = (icon && !icon->empty()) ? fullPath(*icon) : std::string();

    joints_.clear();
    animations_.clear();
    // Room for every item at once: a large puppet would otherwise move its joints many times.
    const auto [jointCount, animationCount] = countJointsAndAnimations(root);
    joints_.reserve(jointCount);
    animations_.reserve(animationCount);
    std::string vector;
    for (clsXmlNode child = root.FirstChild(); child.IsValid(); child = child.NextSibling()) {
        const auto element = child.AsElement();
        if (!element) {
            return false;  // a comment, processing instruction or text inside the root
        }
        if (element->HasTagName(kJoint)) {
            // Read in place; the id is kept as read.
            if (!readJoint(*element, joints_.emplace_back(), vector)) {
                joints_.pop_back();
                return false;
            }
        } else if (element->HasTagName(kAnimation)) {
            clsAnimation& animation = animations_.emplace_back();
            if (!element->ReadAttribute(kId, animation.Id) ||
                !element->ReadAttribute(kName, animation.Name)) {
                animations_.pop_back();
                return false;
            }
        }
        // other elements are skipped
    }
    return true;
}

bool clsRGM::Save(const std::string& strFile) const {
    clsXmlDocument dom;
    if (!dom.LoadXml(kRootText)) {
        return false;
    }
    clsXmlElement root = dom.DocumentElement();
    bool ok = root.SetAttribute(kName, name_) && root.SetAttribute(kType, kTypeModel) &&
              root.SetAttribute(kModel, storedPath(model_)) &&
              root.SetAttribute(kTexture, storedPath(texture_)) &&
              root.SetAttribute(kIcon, storedPath(icon_));
    for (const clsJoint& joint : joints_) {
        if (!ok) {
            return false;
        }
        clsXmlElement element = dom.CreateElement(kJoint);
        ok = element.SetAttribute(kId, joint.Id) && element.SetAttribute(kNode, joint.Node) &&
             element.SetAttribute(kMin, joint.Min) && element.SetAttribute(kMax, joint.Max) &&
             element.SetAttribute(kVector,
                                  JoinVector(joint.VectorX, joint.VectorY, joint.VectorZ)) &&
             element.SetAttribute(kAction, joint.Action) &&
             element.SetAttribute(kDesc, joint.Description) && root.AppendChild(element);
    }
    for (const clsAnimation& animation : animations_) {
        if (!ok) {
            return false;
        }
        clsXmlElement element = dom.CreateElement(kAnimation);
        ok = element.SetAttribute(kId, animation.Id) &&
             element.SetAttribute(kName, animation.Name) && root.AppendChild(element);
    }
    return ok && dom.Save(strFile);
}

void clsRGM::AddJoint(const clsJoint& joint) {
    joints_.push_back(joint);
    joints_.back().Id = std::to_string(joints_.size() - 1);
}

void clsRGM::AddAnimation(const clsAnimation& animation) {
    animations_.push_back(animation);
}

void clsRGM::DeleteJoint(int i) {
    checkPosition(i, joints_.size());
    joints_.erase(joints_.begin() + i);
    for (std::size_t k = static_cast<std::size_t>(i); k < joints_.size(); ++k) {
        joints_[k].Id = std::to_string(k);
    }
}

void clsRGM::DeleteAnimation(int i) {
    checkPosition(i, animations_.size());
    animations_.erase(animations_.begin() + i);
}

}  // namespace toblins
