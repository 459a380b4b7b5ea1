#include "filemanager/ssf/ssf_document.h"

#include <stdexcept>

#include "filemanager/common/paths.h"
#include "filemanager/common/vector_text.h"
#include "filemanager/common/xml_dom.h"
#include "formats/ssf_names.h"

namespace toblins {
namespace {

// The SSF format: a new document starts from its bare root; the names are the shared ones.
constexpr const char* kRootText = "<scene></scene>";
using namespace ::formats::ssf;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The readers fill an item's fields straight from its attributes; `text` is room for a vector or
// path text that the caller reuses from item to item. False when an attribute is missing or a
// vector has not three components.
bool readPuppet(const clsXmlElement& element, clsPuppet& puppet, std::string& text) {
    if (!element.ReadAttribute(kId, puppet.Id) || !element.ReadAttribute(kRgm, text)) {
        return false;
    }
    puppet.RGM = SingleBackslashes(text);
    return element.ReadAttribute(kPosition, text) &&
           SplitVector(text, puppet.PositionX, puppet.PositionY, puppet.PositionZ) &&
           element.ReadAttribute(kScale, text) &&
           SplitVector(text, puppet.ScaleX, puppet.ScaleY, puppet.ScaleZ) &&
           element.ReadAttribute(kOrientation, text) &&
           SplitVector(text, puppet.OrientationX, puppet.OrientationY, puppet.OrientationZ);
}

bool readCamera(const clsXmlElement& element, clsCamera& camera, std::string& text) {
    return element.ReadAttribute(kId, camera.Id) && element.ReadAttribute(kName, camera.Name) &&
           element.ReadAttribute(kPosition, text) &&
           SplitVector(text, camera.PositionX, camera.PositionY, camera.PositionZ) &&
           element.ReadAttribute(kOrientation, text) &&
           SplitVector(text, camera.OrientationX, camera.OrientationY, camera.OrientationZ);
}

bool readSound(const clsXmlElement& element, clsSound& sound, std::string& text) {
    if (!element.ReadAttribute(kId, sound.Id) || !element.ReadAttribute(kName, sound.Name) ||
        !element.ReadAttribute(kType, sound.TypeSound) || !element.ReadAttribute(kFile, text)) {
        return false;
    }
    sound.File = SingleBackslashes(text);  // as stored; the caller makes it the file's path
    return true;
}

// Appends an item read by `read` in place; a failed read leaves the list as it was.
template <typename Item, typename Read>
bool appendRead(std::vector<Item>& items, const clsXmlElement& element, std::string& text,
                Read read) {
    if (read(element, items.emplace_back(), text)) {
        return true;
    }
    items.pop_back();
    return false;
}

struct ItemCounts {
    std::size_t puppets = 0;
    std::size_t sounds = 0;
    std::size_t cameras = 0;
};

// The items among the children, counted in one walk.
ItemCounts countItems(const clsXmlElement& parent) {
    ItemCounts counts;
    for (clsXmlNode node = parent.FirstChild(); node.IsValid(); node = node.NextSibling()) {
        const auto element = node.AsElement();
        if (!element) {
            continue;
        }
        counts.puppets += element->HasTagName(kPuppet) ? 1 : 0;
        counts.sounds += element->HasTagName(kSound) ? 1 : 0;
        counts.cameras += element->HasTagName(kCamera) ? 1 : 0;
    }
    return counts;
}

void checkPosition(int i, std::size_t size) {
    if (i < 0 || static_cast<std::size_t>(i) >= size) {
        throw std::out_of_range("list position out of range");
    }
}

// Removes item i and gives every item after it its new 0-based position as Id.
template <typename Item>
void deleteAndRenumber(std::vector<Item>& items, int i) {
    checkPosition(i, items.size());
    items.erase(items.begin() + i);
    for (std::size_t k = static_cast<std::size_t>(i); k < items.size(); ++k) {
        items[k].Id = std::to_string(k);
    }
}

template <typename Item>
void addNumbered(std::vector<Item>& items, const Item& item) {
    items.push_back(item);
    items.back().Id = std::to_string(items.size() - 1);
}

}  // namespace

std::string clsSSF::NullToEmpty(const std::optional<std::string>& attribute) {
    return attribute.value_or(std::string());
}

std::string clsSSF::ToStoredSoundFile(const clsSound& s) {
    if (s.TypeSound == kTypeSound) {
        return s.File;
    }
    // A dialog is stored as its path less the extension and the take number before it.
    const auto dot = s.File.rfind('.');
    std::size_t keep = (dot == std::string::npos) ? 0 : dot;
    while (keep > 0 && isDigit(s.File[keep - 1])) {
        --keep;
    }
    return s.File.substr(0, keep);
}

std::string clsSSF::FromStoredSoundFile(const clsSound& s) {
    if (s.TypeSound == kTypeSound) {
        return s.File;
    }
    return s.File + ".wav";
}

bool clsSSF::Load(const std::string& strFile) {
    clsXmlDocument dom;
    return dom.Load(ResolveStoredPath(strFile)) && Read(dom);
}

bool clsSSF::LoadText(std::string_view text) {
    clsXmlDocument dom;
    return dom.LoadXml(text) && Read(dom);
}

bool clsSSF::Read(const clsXmlDocument& dom) {
    const clsXmlElement root = dom.DocumentElement();  // its name is not checked

    const auto world = root.GetAttribute(kWorld);
    if (!world) {
        return false;
    }
    world_ = *world;
    mainCamera_ = NullToEmpty(root.GetAttribute(kMainCamera));
    nickname_ = NullToEmpty(root.GetAttribute(kNickname));
    server_ = NullToEmpty(root.GetAttribute(kServer));
    port_ = NullToEmpty(root.GetAttribute(kPort));

    // All three lists start empty, so that a document loaded twice holds only the second file.
    puppets_.clear();
    sounds_.clear();
    cameras_.clear();
    // Room for every item at once: a large scene would otherwise move its items many times.
    const ItemCounts counts = countItems(root);
    puppets_.reserve(counts.puppets);
    sounds_.reserve(counts.sounds);
    cameras_.reserve(counts.cameras);
    std::string text;
    for (clsXmlNode child = root.FirstChild(); child.IsValid(); child = child.NextSibling()) {
        const auto element = child.AsElement();
        if (!element) {
            return false;  // a comment, processing instruction or text inside the root
        }
        // Items are appended with their ids as read.
        if (element->HasTagName(kPuppet)) {
            if (!appendRead(puppets_, *element, text, readPuppet)) {
                return false;
            }
        } else if (element->HasTagName(kSound)) {
            if (!appendRead(sounds_, *element, text, readSound)) {
                return false;
            }
            sounds_.back().File = FromStoredSoundFile(sounds_.back());
        } else if (element->HasTagName(kCamera)) {
            if (!appendRead(cameras_, *element, text, readCamera)) {
                return false;
            }
        }
        // other elements are skipped
    }
    return true;
}

bool clsSSF::Save(const std::string& strFile) const {
    clsXmlDocument dom;
    if (!dom.LoadXml(kRootText)) {
        return false;
    }
    clsXmlElement root = dom.DocumentElement();
    bool ok = root.SetAttribute(kWorld, world_) && root.SetAttribute(kMainCamera, mainCamera_) &&
              root.SetAttribute(kNickname, nickname_) && root.SetAttribute(kServer, server_) &&
              root.SetAttribute(kPort, port_);
    for (const clsPuppet& p : puppets_) {
        if (!ok) {
            return false;
        }
        clsXmlElement element = dom.CreateElement(kPuppet);
        ok = element.SetAttribute(kId, p.Id) &&
             element.SetAttribute(kRgm, DoubleBackslashes(p.RGM)) &&
             element.SetAttribute(kPosition, JoinVector(p.PositionX, p.PositionY, p.PositionZ)) &&
             element.SetAttribute(kScale, JoinVector(p.ScaleX, p.ScaleY, p.ScaleZ)) &&
             element.SetAttribute(kOrientation,
                                  JoinVector(p.OrientationX, p.OrientationY, p.OrientationZ)) &&
             root.AppendChild(element);
    }
    for (const clsSound& s : sounds_) {
        if (!ok) {
            return false;
        }
        clsXmlElement element = dom.CreateElement(kSound);
        ok = element.SetAttribute(kId, s.Id) && element.SetAttribute(kName, s.Name) &&
             element.SetAttribute(kType, s.TypeSound) &&
             element.SetAttribute(kFile, DoubleBackslashes(ToStoredSoundFile(s))) &&
             root.AppendChild(element);
    }
    for (const clsCamera& c : cameras_) {
        if (!ok) {
            return false;
        }
        clsXmlElement element = dom.CreateElement(kCamera);
        ok = element.SetAttribute(kId, c.Id) && element.SetAttribute(kName, c.Name) &&
             element.SetAttribute(kPosition, JoinVector(c.PositionX, c.PositionY, c.PositionZ)) &&
             element.SetAttribute(kOrientation,
                                  JoinVector(c.OrientationX, c.OrientationY, c.OrientationZ)) &&
             root.AppendChild(element);
    }
    return ok && dom.Save(strFile);
}

void clsSSF::AddPuppet(const clsPuppet& p) {
    addNumbered(puppets_, p);
}
void clsSSF::DeletePuppet(int i) {
    deleteAndRenumber(puppets_, i);
}
void clsSSF::AddSound(const clsSound& s) {
    addNumbered(sounds_, s);
}
void clsSSF::DeleteSound(int i) {
    deleteAndRenumber(sounds_, i);
}
void clsSSF::AddCamera(const clsCamera& c) {
    addNumbered(cameras_, c);
}
void clsSSF::DeleteCamera(int i) {
    deleteAndRenumber(cameras_, i);
}

}  // namespace toblins
