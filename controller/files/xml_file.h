#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// libxml2's tree types, declared here so that users of the readers need not include libxml2.
struct _xmlDoc;
struct _xmlNode;

namespace gantrix {

using XmlDocument = ::_xmlDoc;
using XmlNode = ::_xmlNode;

// Base of the controller's XML documents (settings, scene and mapping files): owns the file path
// and the parsed tree, and gives the derived readers and writers their access to it.
//
// Parsing is locked down for files of unknown origin: no network access, a document type
// declaration refuses the whole document (none of the formats has one, so no entity can be
// declared or expanded and no default attribute applied), and the path must name a regular file (a
// pipe or a device never blocks a read). All XML work runs on the user-interface thread.
class XmlFile {
public:
    // Keeps the path whole (a cut path would name another file) and sets the XML library up on
    // first use.
    explicit XmlFile(std::string path);
    ~XmlFile();
    XmlFile(const XmlFile&) = delete;
    XmlFile& operator=(const XmlFile&) = delete;

    // Parses the file at path() into the document, replacing any document held before. False when
    // the file cannot be read or is not well-formed XML; no document is held then.
    bool parse();

    // From now on parse() reads `text` instead of the file at path(); the caller keeps the bytes
    // alive. The fuzz targets use it to feed the readers from memory; the programs read files.
    void useText(std::string_view text) {
        text_ = text;
        fromText_ = true;
    }

    // The first step of every load: parse, then check the root element's name (exact, byte for
    // byte). Writes "Could no create parser instance!\n" or "Document is invalid!\n" to standard
    // output on failure and returns none; after a wrong root the document is released.
    XmlNode* checkedRoot(const char* expectedRoot);

    // Writes the document to `targetPath` (XML declaration, no indentation added), the path as
    // it stands, with the rule both programs save by (filerules::replaceFile): the file is
    // replaced as a whole or not at all, a symbolic link is written through, and temporary files
    // that killed saves of the same target left behind are removed (see save_target.h).
    bool save(const std::string& targetPath) const;

    // The text save() writes; none without a document. The fuzz targets read it back from memory.
    std::optional<std::string> documentText() const;

    const std::string& path() const { return path_; }
    bool hasDocument() const { return document_ != nullptr; }

    // Releases the library's process-wide state. For program end: it does nothing and returns
    // false while any XmlFile still holds a document.
    static bool cleanupLibrary();

protected:
    XmlNode* root() const;
    // Replaces any document held by a new one that holds only an empty root element `rootName`.
    bool newDocument(const char* rootName);

    // The element's name, or nullptr for any node that is not an element (text, comment, ...).
    static const char* elementName(const XmlNode* node);
    // True when `node` is an element named exactly `name`.
    static bool isElement(const XmlNode* node, const char* name);
    static XmlNode* firstChild(const XmlNode* node);
    // The line of the file the node starts on, for messages (0 when unknown).
    static long lineOf(const XmlNode* node);
    static XmlNode* nextSibling(const XmlNode* node);
    // The attribute's text with character references decoded, or none when it is absent.
    static std::optional<std::string> attribute(const XmlNode* element, const char* name);

    // A new element without content, appended as the last child of `parent` in its namespace.
    static XmlNode* appendChild(XmlNode* parent, const char* name);
    // Creates or replaces the attribute; the text is stored as it stands (escaped on writing).
    static bool setAttribute(XmlNode* element, const char* name, std::string_view value);
    // Removes the attribute when the element has it.
    static void removeAttribute(XmlNode* element, const char* name);

private:
    void releaseDocument();
    // Parses with a fresh locked-down parser context; `read` runs libxml2's read on it.
    bool parseWith(const std::function<XmlDocument*(void* context)>& read);

    std::string path_;
    std::string_view text_;  // read instead of the file when fromText_
    bool fromText_ = false;
    XmlDocument* document_ = nullptr;  // owned; released exactly once
};

}  // namespace gantrix
