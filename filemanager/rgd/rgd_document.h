#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The performance descriptor document (RGD file): a title, a main world and the ordered scenes of
// one performance, each naming a stage scene file. All values are texts.
namespace toblins {

class clsXmlDocument;

class clsScene {
public:
    bool operator==(const clsScene&) const = default;
    std::string Id;    // position in the scene list as decimal text (`id`)
    std::string SSF;   // path of the scene's SSF file, single backslashes (`ssf`)
    std::string Name;  // (`name`)
};

class clsRGD {
public:
    // Equal when every field is: what the unsaved-work check compares.
    bool operator==(const clsRGD&) const = default;

    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& value) { title_ = value; }
    const std::string& MainWorld() const { return mainWorld_; }
    void SetMainWorld(const std::string& value) { mainWorld_ = value; }

    // Reads the RGD file at the full path `strFile` into this document; true on success. Scenes
    // read before a failure stay in the document; load into a fresh one and drop it on failure.
    bool Load(const std::string& strFile);
    // The same load from the file's text held in memory (the fuzz target's way in).
    bool LoadText(std::string_view text);
    // Writes the document to the full path `strFile`, replacing any file there as a whole; true on
    // success. On failure a previous file is left as it was.
    // The path is the one the user chose, used as it stands: no letter-case lookup, and a
    // symbolic link there is written through (see ReplaceFileAtomically).
    bool Save(const std::string& strFile) const;

    // Sets the scene's Id to the number of scenes before the addition and appends it.
    void AddScene(const clsScene& s);
    // Removes scene i; every scene after it gets its new 0-based position as Id.
    void DeleteScene(int i);
    // The stored scene itself. A position outside the list throws std::out_of_range.
    clsScene& Scenes(int index) { return scenes_.at(static_cast<std::size_t>(index)); }
    const clsScene& Scenes(int index) const { return scenes_.at(static_cast<std::size_t>(index)); }
    int NumScenes() const { return static_cast<int>(scenes_.size()); }

private:
    bool Read(const clsXmlDocument& dom);
    // An absent attribute gives the empty text, a present one its text.
    static std::string NullToEmpty(const std::optional<std::string>& attribute);

    std::string title_;
    std::string mainWorld_;
    std::vector<clsScene> scenes_;
};

}  // namespace toblins
