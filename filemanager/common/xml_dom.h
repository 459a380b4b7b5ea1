#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The file manager's small XML DOM, on libxml2: just the operations its three documents (RGM, SSF,
// RGD) call. A document and its elements exist only during one Load or Save of a document class.
//
// Loading is closed to the outside: no network access, no external entities, and a file with a
// document type declaration is refused (none of the formats has one, and refusing it rules out
// entity expansion). libxml2's own limits bound nesting depth and text sizes, so a hostile file
// fails to load instead of hanging or exhausting memory. libxml2's error texts are not printed;
// the callers report failures by their own flags.

struct _xmlDoc;
struct _xmlNode;

namespace toblins {

class clsXmlElement;

// One child node of an element: an element, a comment, a processing instruction or non-blank text.
class clsXmlNode {
public:
    clsXmlNode() = default;

    // Whether the handle names a node: the one after the last child does not.
    bool IsValid() const { return node_ != nullptr; }
    bool IsElement() const;
    // The node viewed as an element; no value for a node of any other kind.
    std::optional<clsXmlElement> AsElement() const;
    // The next child of the same parent as ChildNodes lists them; invalid after the last.
    clsXmlNode NextSibling() const;

private:
    friend class clsXmlElement;
    explicit clsXmlNode(_xmlNode* node) : node_(node) {}
    _xmlNode* node_ = nullptr;
};

// A handle on an element of a clsXmlDocument; valid while that document lives.
class clsXmlElement {
public:
    clsXmlElement() = default;

    bool IsValid() const { return node_ != nullptr; }

    // The tag name, exactly as in the file.
    std::string TagName() const;
    // Whether the tag name is `tag` (compared in place, without making a string).
    bool HasTagName(std::string_view tag) const;

    // The attribute's text; no value when the element has no attribute of that name (which is
    // told apart from an empty text).
    std::optional<std::string> GetAttribute(std::string_view name) const;
    // The same text written into `value`, whose storage is reused (a load fills its items' fields
    // without a temporary string each); false, with `value` untouched, when there is no attribute
    // of that name.
    bool ReadAttribute(std::string_view name, std::string& value) const;

    // Creates or replaces the attribute. New attributes are written in the order of the calls.
    // Refuses (false) a name or value that XML cannot hold: text that is not UTF-8 or that
    // contains characters outside XML 1.0 (such as control characters), since a file written with
    // them could not be read back.
    bool SetAttribute(std::string_view name, std::string_view value);

    // The element's child nodes in document order. Text of white space only (indentation between
    // elements) gives no node; a comment, a processing instruction or other text gives one.
    std::vector<clsXmlNode> ChildNodes() const;
    // The first of them (invalid when there is none): with NextSibling, a walk through the
    // children without a list of them (a load walks tens of thousands).
    clsXmlNode FirstChild() const;

    // Makes `child` (created by the same document, not yet placed) the last child of this element.
    bool AppendChild(const clsXmlElement& child);

private:
    friend class clsXmlNode;
    friend class clsXmlDocument;
    explicit clsXmlElement(_xmlNode* node) : node_(node) {}
    _xmlNode* node_ = nullptr;
};

class clsXmlDocument {
public:
    // An empty document.
    clsXmlDocument();
    ~clsXmlDocument();
    clsXmlDocument(const clsXmlDocument&) = delete;
    clsXmlDocument& operator=(const clsXmlDocument&) = delete;

    // Replaces the content by the document parsed from `text` (such as "<rgm></rgm>").
    bool LoadXml(std::string_view text);

    // Replaces the content by the file at the local path `path`; false when the file is missing,
    // unreadable or not well-formed (or refused, see above).
    bool Load(const std::string& path);

    // The root element; an invalid handle when the document is empty.
    clsXmlElement DocumentElement() const;

    // A new element without attributes or content, owned by this document until it is appended.
    // An invalid handle when the name is not a valid XML name.
    clsXmlElement CreateElement(std::string_view tagName);

    // Writes the whole document (UTF-8, no XML declaration) to the local path `path`, replacing
    // any file there as a whole (see ReplaceFileAtomically). False when nothing could be written;
    // a previous file is then left as it was.
    bool Save(const std::string& path) const;

private:
    void Clear();
    _xmlDoc* doc_ = nullptr;
    std::vector<_xmlNode*> unplaced_;  // created elements not yet appended; freed with the document
};

}  // namespace toblins
