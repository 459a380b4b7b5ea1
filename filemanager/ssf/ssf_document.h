#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The stage scene document (SSF file): the scene's world, main camera and server, and its
// puppets, sounds and camera views. All values are texts, kept as typed or read; numbers are
// never parsed here.
namespace toblins {

class clsXmlDocument;

// A puppet placed in the scene: its RGM file and its position, scale and orientation.
class clsPuppet {
public:
    bool operator==(const clsPuppet&) const = default;
    std::string Id;   // position in the puppet list as decimal text (`id`)
    std::string RGM;  // path of the puppet's RGM file, single backslashes (`rgm`)
    std::string PositionX = "0.0";
    std::string PositionY = "0.0";
    std::string PositionZ = "0.0";
    std::string ScaleX = "1.0";
    std::string ScaleY = "1.0";
    std::string ScaleZ = "1.0";
    std::string OrientationX = "0.0";
    std::string OrientationY = "0.0";
    std::string OrientationZ = "0.0";
};

// A sound of the scene: a plain sound or a dialog.
class clsSound {
public:
    bool operator==(const clsSound&) const = default;
    std::string Id;                   // position in the sound list (`id`)
    std::string File;                 // wave file path, single backslashes (`file`)
    std::string Name;                 // (`name`)
    std::string TypeSound = "sound";  // "sound" or "dialog" (`type`)
};

// A camera view of the scene.
class clsCamera {
public:
    bool operator==(const clsCamera&) const = default;
    std::string Id;    // position in the camera list (`id`)
    std::string Name;  // (`name`)
    std::string PositionX = "0.0";
    std::string PositionY = "0.0";
    std::string PositionZ = "0.0";
    std::string OrientationX = "0.0";
    std::string OrientationY = "0.0";
    std::string OrientationZ = "0.0";
};

class clsSSF {
public:
    // Equal when every field is: what the unsaved-work check compares.
    bool operator==(const clsSSF&) const = default;

    const std::string& World() const { return world_; }
    void SetWorld(const std::string& value) { world_ = value; }
    // The id of the main camera, or empty when none was chosen.
    const std::string& MainCamera() const { return mainCamera_; }
    void SetMainCamera(const std::string& value) { mainCamera_ = value; }
    // The name under which the scene's server is listed in the controller.
    const std::string& Nickname() const { return nickname_; }
    void SetNickname(const std::string& value) { nickname_ = value; }
    const std::string& Server() const { return server_; }
    void SetServer(const std::string& value) { server_ = value; }
    const std::string& Port() const { return port_; }
    void SetPort(const std::string& value) { port_ = value; }

    // Reads the SSF file at the full path `strFile` into this document; true on success. Items
    // read before a failure stay in the document; load into a fresh one and drop it on failure.
    bool Load(const std::string& strFile);
    // The same load from the file's text held in memory (the fuzz target's way in).
    bool LoadText(std::string_view text);
    // Writes the document to the full path `strFile`, replacing any file there as a whole; true on
    // success. On failure a previous file is left as it was.
    // The path is the one the user chose, used as it stands: no letter-case lookup, and a
    // symbolic link there is written through (see ReplaceFileAtomically).
    bool Save(const std::string& strFile) const;

    // Add sets the item's Id to its 0-based position and appends it; Delete removes item i and
    // renumbers the items after it; the index operations give the stored item itself. A position
    // outside the list throws std::out_of_range (a caller error).
    void AddPuppet(const clsPuppet& p);
    void DeletePuppet(int i);
    clsPuppet& Puppets(int index) { return puppets_.at(static_cast<std::size_t>(index)); }
    const clsPuppet& Puppets(int index) const {
        return puppets_.at(static_cast<std::size_t>(index));
    }
    int NumPuppets() const { return static_cast<int>(puppets_.size()); }

    void AddSound(const clsSound& s);
    void DeleteSound(int i);
    clsSound& Sounds(int index) { return sounds_.at(static_cast<std::size_t>(index)); }
    const clsSound& Sounds(int index) const { return sounds_.at(static_cast<std::size_t>(index)); }
    int NumSounds() const { return static_cast<int>(sounds_.size()); }

    void AddCamera(const clsCamera& c);
    void DeleteCamera(int i);
    clsCamera& Cameras(int index) { return cameras_.at(static_cast<std::size_t>(index)); }
    const clsCamera& Cameras(int index) const {
        return cameras_.at(static_cast<std::size_t>(index));
    }
    int NumCameras() const { return static_cast<int>(cameras_.size()); }

private:
    bool Read(const clsXmlDocument& dom);
    // An absent attribute gives the empty text, a present one its text.
    static std::string NullToEmpty(const std::optional<std::string>& attribute);
    // The `file` text as stored for a sound: a dialog keeps its path less the extension and the
    // digits before it (line12.wav is stored as line); a plain sound keeps its path.
    static std::string ToStoredSoundFile(const clsSound& s);
    // The reverse: a dialog's stored text gets ".wav" again.
    static std::string FromStoredSoundFile(const clsSound& s);

    std::string world_;
    std::string mainCamera_;
    std::string nickname_;
    std::string server_;
    std::string port_;
    std::vector<clsPuppet> puppets_;
    std::vector<clsSound> sounds_;
    std::vector<clsCamera> cameras_;
};

}  // namespace toblins
