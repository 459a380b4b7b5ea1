#pragma once

#include <string>
#include <string_view>
#include <vector>

// The puppet mapping document (RGM file): which LithTech model a puppet is, its texture and icon,
// the model nodes a puppeteer may move (joints) and the model animations that may be triggered.
// All values are texts, kept as typed or read; numbers are never parsed here.
namespace toblins {

class clsXmlDocument;

// One joint: a model node that may be rotated or translated about or along an axis, within limits.
class clsJoint {
public:
    bool operator==(const clsJoint&) const = default;
    std::string Id;       // position in the joint list as decimal text (`id`)
    std::string Node;     // model node name (`node`)
    std::string Min;      // lower limit (`min`)
    std::string Max;      // upper limit (`max`)
    std::string VectorX;  // the three parts of `vector`
    std::string VectorY;
    std::string VectorZ;
    std::string Action;       // "rotate" or "translate" (`action`)
    std::string Description;  // display name (`desc`)
};

// One enabled animation of the model.
class clsAnimation {
public:
    bool operator==(const clsAnimation&) const = default;
    std::string Id;    // index in the model's animation list as decimal text (`id`)
    std::string Name;  // display name (`name`)
    std::string Anim;  // the model's own name of the animation; never written to the file
};

class clsRGM {
public:
    // Equal when every field is: what the unsaved-work check compares.
    bool operator==(const clsRGM&) const = default;

    // Puppet name (`name`).
    const std::string& Name() const { return name_; }
    void SetName(const std::string& value) { name_ = value; }
    // Full path of the binary model, base folder in front (`model`).
    const std::string& Model() const { return model_; }
    void SetModel(const std::string& value) { model_ = value; }
    // Full path of the texture, or empty (`texture`).
    const std::string& Texture() const { return texture_; }
    void SetTexture(const std::string& value) { texture_ = value; }
    // Full path of the icon picture, or empty (`icon`).
    const std::string& Icon() const { return icon_; }
    void SetIcon(const std::string& value) { icon_ = value; }

    // Reads the RGM file at the full path `strFile` into this document; true on success. A failed
    // load may leave the document partly filled; load into a fresh document and drop it on failure.
    bool Load(const std::string& strFile);
    // The same load from the file's text held in memory (the fuzz target's way in).
    bool LoadText(std::string_view text);
    // Writes this document as an RGM file to the full path `strFile`, replacing any file there as
    // a whole; true on success. On failure a previous file is left as it was.
    // The path is the one the user chose, used as it stands: no letter-case lookup, and a
    // symbolic link there is written through (see ReplaceFileAtomically).
    bool Save(const std::string& strFile) const;

    // Sets the joint's Id to the number of joints before the addition, then appends it.
    void AddJoint(const clsJoint& joint);
    // Appends the animation; its Id is left as the caller set it (a model animation index).
    void AddAnimation(const clsAnimation& animation);
    // Removes joint i; every joint after it gets its new 0-based position as Id.
    void DeleteJoint(int i);
    // Removes animation i; the other animations keep their Id.
    void DeleteAnimation(int i);

    // The stored entry at 0-based position i (not a copy). A position outside the list throws
    // std::out_of_range (a caller error).
    clsJoint& Joints(int i) { return joints_.at(static_cast<std::size_t>(i)); }
    const clsJoint& Joints(int i) const { return joints_.at(static_cast<std::size_t>(i)); }
    int NumJoints() const { return static_cast<int>(joints_.size()); }
    clsAnimation& Animations(int i) { return animations_.at(static_cast<std::size_t>(i)); }
    const clsAnimation& Animations(int i) const {
        return animations_.at(static_cast<std::size_t>(i));
    }
    int NumAnimations() const { return static_cast<int>(animations_.size()); }

private:
    bool Read(const clsXmlDocument& dom);
    std::string name_;
    std::string model_;
    std::string texture_;
    std::string icon_;
    std::vector<clsJoint> joints_;
    std::vector<clsAnimation> animations_;
};

}  // namespace toblins
