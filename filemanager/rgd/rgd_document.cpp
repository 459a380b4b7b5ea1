#include "filemanager/rgd/rgd_document.h"

#include <stdexcept>

#include "filemanager/common/paths.h"
#include "filemanager/common/xml_dom.h"
#include "formats/rgd_names.h"

namespace toblins {
namespace {

// The RGD format: a new document starts from its bare root; the names are the shared ones.
constexpr const char* kRootText = "<play></play>";
using namespace ::formats::rgd;

}  // namespace

std::string clsRGD::NullToEmpty(const std::optional<std::string>& attribute) {
    return attribute.value_or(std::string());
}

bool clsRGD::Load(const std::string& strFile) {
    clsXmlDocument dom;
    return dom.Load(ResolveStoredPath(strFile)) && Read(dom);
}

bool clsRGD::LoadText(std::string_view text) {
    clsXmlDocument dom;
    return dom.LoadXml(text) && Read(dom);
}

bool clsRGD::Read(const clsXmlDocument& dom) {
    const clsXmlElement root = dom.DocumentElement();  // its name is not checked

    const auto title = root.GetAttribute(kTitle);
    if (!title) {
        return false;
    }
    title_ = *title;
    mainWorld_ = NullToEmpty(root.GetAttribute(kMainWorld));

    scenes_.clear();
    // Room for every scene at once: a long play would otherwise move its scenes many times.
    std::size_t sceneCount = 0;
    for (clsXmlNode child = root.FirstChild(); child.IsValid(); child = child.NextSibling()) {
        const auto element = child.AsElement();
        sceneCount += element && element->HasTagName(kScene) ? 1 : 0;
    }
    scenes_.reserve(sceneCount);
    std::string ssf;  // room for each scene's stored path, reused
    for (clsXmlNode child = root.FirstChild(); child.IsValid(); child = child.NextSibling()) {
        const auto element = child.AsElement();
        if (!element) {
            return false;  // a comment, processing instruction or text inside the root
        }
        if (!element->HasTagName(kScene)) {
            continue;
        }
        // Read in place; the id is kept as read.
        clsScene& scene = scenes_.emplace_back();
        if (!element->ReadAttribute(kId, scene.Id) || !element->ReadAttribute(kName, scene.Name) ||
            !element->ReadAttribute(kSsf, ssf)) {
            scenes_.pop_back();
            return false;
        }
        scene.SSF = SingleBackslashes(ssf);
    }
    return true;
}

bool clsRGD::Save(const std::string& strFile) const {
    clsXmlDocument dom;
    if (!dom.LoadXml(kRootText)) {
        return false;
    }
    clsXmlElement root = dom.DocumentElement();
    bool ok = root.SetAttribute(kTitle, title_) && root.SetAttribute(kMainWorld, mainWorld_);
    for (const clsScene& s : scenes_) {
        if (!ok) {
            return false;
        }
        clsXmlElement element = dom.CreateElement(kScene);
        ok = element.SetAttribute(kId, s.Id) && element.SetAttribute(kName, s.Name) &&
             element.SetAttribute(kSsf, DoubleBackslashes(s.SSF)) && root.AppendChild(element);
    }
    return ok && dom.Save(strFile);
}

void clsRGD::AddScene(const clsScene& s) {
    scenes_.push_back(s);
    scenes_.back().Id = std::to_string(scenes_.size() - 1);
}

void clsRGD::DeleteScene(int i) {
    if (i < 0 || static_cast<std::size_t>(i) >= scenes_.size()) {
        throw std::out_of_range("list position out of range");
    }
    scenes_.erase(scenes_.begin() + i);
    for (std::size_t k = static_cast<std::size_t>(i); k < scenes_.size(); ++k) {
        scenes_[k].Id = std::to_string(k);
    }
}

}  // namespace toblins
