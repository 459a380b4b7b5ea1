#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "controller/files/read_conventions.h"
#include "controller/files/xml_file.h"
#include "formats/ssf_names.h"

namespace gantrix {

// Element and attribute names of the stage scene file (SSF).
namespace ssf {
using namespace ::formats::ssf;
}  // namespace ssf

// The root attributes of a scene: its world, main camera and the server its packets go to.
struct SceneHeader {
    char world[255] = {};
    char maincamera[255] = {};
    char nickname[50] = {};
    char server[255] = {};
    uint16_t port = 0;
};

struct PuppetInfo {
    int16_t id = 0;
    char rgm[255] = {};  // as stored in the file, backslashes still doubled
    Vector3f position;
    Vector3f scale;
    Vector3f orientation;
};

struct SoundInfo {
    static constexpr int32_t kSound = 0;
    static constexpr int32_t kDialog = 1;
    static constexpr int32_t kOther = -1;  // a type text other than "sound" and "dialog"

    int16_t id = 0;
    int32_t kind = kOther;
    char name[255] = {};
    char file[255] = {};  // as stored: dialog form and doubled backslashes included
};

struct CameraInfo {
    int16_t id = 0;
    char name[255] = {};
    Vector3f position;
    Vector3f orientation;
};

// The controller's reader of one stage scene file. Stricter than the file manager's load in that
// the root must be "scene"; more lenient in that an item with a missing attribute or a vector that
// does not convert is dropped (later items move up), and comments or other nodes are skipped.
class SceneInfo : public XmlFile {
public:
    explicit SceneInfo(std::string path) : XmlFile(std::move(path)) {}

    // Parses the file and fills the header and the three lists. False when the file cannot be
    // parsed or its root is not "scene"; the lists then stay empty.
    bool Read();

    // A port outside 1 to 65535 leaves the header's port 0 (no server); portRefusal says so.
    bool GetHeader(SceneHeader& header) const;
    // Why the scene's port was refused, naming the scene and the port as written; empty when
    // it was not.
    std::string portRefusal() const;
    size_t NumPuppets() const { return puppets_.size(); }
    // False, leaving `puppet` untouched, when the index is not below NumPuppets().
    bool GetPuppet(PuppetInfo& puppet, size_t index) const;
    size_t NumSounds() const { return sounds_.size(); }
    bool GetSound(SoundInfo& sound, size_t index) const;
    size_t NumCameras() const { return cameras_.size(); }
    bool GetCamera(CameraInfo& camera, size_t index) const;

private:
    void readHeader(const XmlNode* root);
    void readPuppet(const XmlNode* element);
    void readSound(const XmlNode* element);
    void readCamera(const XmlNode* element);

    SceneHeader header_;
    std::optional<std::string> refusedPort_;  // the port's text, when outside 1 to 65535
    std::vector<PuppetInfo> puppets_;
    std::vector<SoundInfo> sounds_;
    std::vector<CameraInfo> cameras_;
};

}  // namespace gantrix
