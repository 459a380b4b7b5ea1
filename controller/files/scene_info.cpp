/*
 * Turns one scene document into a header record and separate lists of puppets, sounds and cameras
 * that callers copy out by index. Read checks the root, fills the header and then passes each
 * known child element to its reader, which appends a record only when it is complete. A port
 * outside the valid range does not fail the read: its text is set aside, and portRefusal turns it
 * into a message, so callers should ask for that after Read.
 */
#include "controller/files/scene_info.h"

#include <cstring>
#include <optional>

namespace gantrix {
namespace {

// Ids wrap instead of being refused: 40000 becomes 40000 - 65536 = -25536. The port below is
// checked against its range instead.
int16_t low16(int32_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

// Treats an absent attribute and a malformed vector alike, so callers need one test for both.
bool readVector(const std::optional<std::string>& text, Vector3f& vector) {
    return text && scanVector(*text, vector);
}

}  // namespace

bool SceneInfo::Read() {
    const XmlNode* scene = checkedRoot(ssf::kScene);
    if (scene == nullptr)
        return false;
    readHeader(scene);
    // The order of the file is kept within each list, but not between puppets, sounds and cameras.
    for (const XmlNode* child = firstChild(scene); child != nullptr; child = nextSibling(child)) {
        if (isElement(child, ssf::kPuppet)) {
            readPuppet(child);
        } else if (isElement(child, ssf::kSound)) {
            readSound(child);
        } else if (isElement(child, ssf::kCamera)) {
            readCamera(child);
        }
    }
    return true;
}

// The header attributes are read in their fixed order; the first absent one ends the header, and
// the fields after it keep their empty values.
void SceneInfo::readHeader(const XmlNode* root) {
    const auto world = attribute(root, ssf::kWorld);
    if (!world)
        return;
    copyField(header_.world, *world);
    const auto mainCamera = attribute(root, ssf::kMainCamera);
    if (!mainCamera)
        return;
    copyField(header_.maincamera, *mainCamera);
    const auto nickname = attribute(root, ssf::kNickname);
    if (!nickname)
        return;
    copyField(header_.nickname, *nickname);
    const auto server = attribute(root, ssf::kServer);
    if (!server)
        return;
    copyField(header_.server, *server);
    const auto port = attribute(root, ssf::kPort);
    if (!port)
        return;
    // Cut to 16 bits, a port outside the range would send the show to another port without a
    // word ("99999" to 34463): it is refused and the scene names no port. 0 stays "no port".
    const int32_t value = decimalValue(*port);
    // The check must come before the cast, while the full value is still known. Numbers beyond 32
    // bits arrive as the nearest limit and are caught here too; a text such as "abc" arrives as 0
    // and passes as no port.
    if (value < 0 || value > 65535) {
        // The text is kept as written so that the message can quote it. The server name is already
        // in the header by now and stays there.
        refusedPort_ = *port;
        return;
    }
    header_.port = static_cast<uint16_t>(value);
}

std::string SceneInfo::portRefusal() const {
    // An empty result means that no port was refused, which includes an absent port and port 0.
    if (!refusedPort_)
        return {};
    return "the scene " + path() + " names the port \"" + *refusedPort_ +
           "\", which is not a port (1 to 65535); its server is refused";
}

// Each item reads its attributes in order; a missing one, or a vector that does not give three
// numbers, drops the whole item.
void SceneInfo::readPuppet(const XmlNode* element) {
    PuppetInfo puppet;
    const auto id = attribute(element, ssf::kId);
    if (!id)
        return;
    puppet.id = low16(decimalValue(*id));
    const auto rgm = attribute(element, ssf::kRgm);
    if (!rgm)
        return;
    copyField(puppet.rgm, *rgm);
    // The vectors go straight into the local record; if a later one fails, the record is discarded
    // with whatever it already holds.
    if (!readVector(attribute(element, ssf::kPosition), puppet.position))
        return;
    if (!readVector(attribute(element, ssf::kScale), puppet.scale))
        return;
    if (!readVector(attribute(element, ssf::kOrientation), puppet.orientation))
        return;
    puppets_.push_back(puppet);
}

void SceneInfo::readSound(const XmlNode* element) {
    SoundInfo sound;
    const auto id = attribute(element, ssf::kId);
    if (!id)
        return;
    sound.id = low16(decimalValue(*id));
    const auto type = attribute(element, ssf::kType);
    if (!type)
        return;
    // Another type text is no reason to drop the sound: it keeps the kind a new SoundInfo starts
    // with. Only an absent type drops it.
    if (*type == ssf::kTypeSound) {
        sound.kind = SoundInfo::kSound;
    } else if (*type == ssf::kTypeDialog) {
        sound.kind = SoundInfo::kDialog;
    }
    const auto name = attribute(element, ssf::kName);
    if (!name)
        return;
    copyField(sound.name, *name);
    const auto file = attribute(element, ssf::kFile);
    if (!file)
        return;
    copyField(sound.file, *file);
    sounds_.push_back(sound);
}

// Works as for a puppet, but a camera has a name and no scale.
void SceneInfo::readCamera(const XmlNode* element) {
    CameraInfo camera;
    const auto id = attribute(element, ssf::kId);
    if (!id)
        return;
    camera.id = low16(decimalValue(*id));
    const auto name = attribute(element, ssf::kName);
    if (!name)
        return;
    copyField(camera.name, *name);
    if (!readVector(attribute(element, ssf::kPosition), camera.position))
        return;
    if (!readVector(attribute(element, ssf::kOrientation), camera.orientation))
        return;
    cameras_.push_back(camera);
}

// Returns true even when Read failed, so success here says nothing about the file.
bool SceneInfo::GetHeader(SceneHeader& header) const {
    header = header_;
    return true;
}

bool SceneInfo::GetPuppet(PuppetInfo& puppet, size_t index) const {
    // The record is left untouched on a refused index, as it is for sounds and cameras.
    if (index >= puppets_.size())
        return false;
    puppet = puppets_[index];
    return true;
}

bool SceneInfo::GetSound(SoundInfo& sound, size_t index) const {
    if (index >= sounds_.size())
        return false;
    sound = sounds_[index];
    return true;
}

bool SceneInfo::GetCamera(CameraInfo& camera, size_t index) const {
    if (index >= cameras_.size())
        return false;
    camera = cameras_[index];
    return true;
}

}  // namespace gantrix
