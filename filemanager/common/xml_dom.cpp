#include "filemanager/common/xml_dom.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "filemanager/common/atomic_file.h"

namespace toblins {
namespace {

const xmlChar* asXml(const std::string& text) {
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

void initLibrary() {
    static const bool initialised = [] {
        xmlInitParser();
        return true;
    }();
    (void)initialised;
}

// Parse options: no network, no DTD loading, no entity substitution, libxml2's default limits on
// depth and sizes (XML_PARSE_HUGE stays off), and no error printing. Blank text between elements
// is not kept (ChildNodes would skip it anyway) and short texts are stored inside their nodes:
// both spare allocations on large documents.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                              XML_PARSE_NOBLANKS | XML_PARSE_COMPACT;

// Stops the parse at a document type declaration: none of the formats has one, and without it no
// entity can be declared, expanded or fetched from outside the file.
void refuseDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
    *static_cast<bool*>(ctxt->_private) = true;
    xmlStopParser(ctxt);
}

// Runs `read` (one of libxml2's xmlCtxtRead functions) on a parser context that refuses a
// document type; the document only when it is well-formed and has a root.
template <typename Read>
xmlDocPtr parseWith(Read&& read) {
    initLibrary();
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (ctxt == nullptr) {
        return nullptr;
    }
    bool refused = false;
    ctxt->_private = &refused;
    ctxt->sax->internalSubset = refuseDocumentType;
    xmlDocPtr doc = read(ctxt);
    const bool wellFormed = ctxt->wellFormed != 0;
    xmlFreeParserCtxt(ctxt);
    if (doc != nullptr && (refused || !wellFormed || xmlDocGetRootElement(doc) == nullptr)) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    return doc;
}

xmlDocPtr parse(const char* bytes, std::size_t size) {
    if (size > static_cast<std::size_t>(INT_MAX)) {
        return nullptr;
    }
    return parseWith([&](xmlParserCtxtPtr ctxt) {
        return xmlCtxtReadMemory(ctxt, bytes, static_cast<int>(size), nullptr, nullptr,
                                 kParseOptions);
    });
}

// Parses a regular file straight from its descriptor: libxml2 reads it in pieces, so the file is
// neither held whole in memory nor copied again into the parser's own buffer.
xmlDocPtr parseFile(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting on a pipe with no writer; only regular files are read.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return nullptr;
    }
    struct stat info;
    xmlDocPtr doc = nullptr;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_size <= static_cast<off_t>(INT_MAX)) {
        doc = parseWith([&](xmlParserCtxtPtr ctxt) {
            return xmlCtxtReadFd(ctxt, fd, nullptr, nullptr, kParseOptions);
        });
    }
    close(fd);
    return doc;
}

bool isBlank(const xmlChar* text) {
    if (text == nullptr) {
        return true;
    }
    for (; *text != 0; ++text) {
        if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n') {
            return false;
        }
    }
    return true;
}

// `node` or the first sibling after it that counts as a child node: indentation between elements
// (text of white space only) is not one.
xmlNodePtr firstListed(xmlNodePtr node) {
    while (node != nullptr && node->type == XML_TEXT_NODE && isBlank(node->content)) {
        node = node->next;
    }
    return node;
}

// True when `text` is UTF-8 made only of characters that XML 1.0 allows.
bool isXmlText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        unsigned long code = 0;
        std::size_t length = 0;
        if (lead < 0x80) {
            code = lead;
            length = 1;
        } else if ((lead & 0xE0) == 0xC0) {
            code = lead & 0x1F;
            length = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F;
            length = 3;
        } else if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07;
            length = 4;
        } else {
            return false;
        }
        if (i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        static constexpr unsigned long kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kShortest[length]) {
            return false;  // overlong form
        }
        const bool allowed =
            code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
            (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
        if (!allowed) {
            return false;
        }
        i += length;
    }
    return true;
}

bool isXmlName(std::string_view name) {
    if (name.empty() || !isXmlText(name)) {
        return false;
    }
    const std::string text(name);
    return xmlValidateName(asXml(text), 0) == 0;
}

}  // namespace

bool clsXmlNode::IsElement() const {
    return node_ != nullptr && node_->type == XML_ELEMENT_NODE;
}

clsXmlNode clsXmlNode::NextSibling() const {
    return clsXmlNode(node_ != nullptr ? firstListed(node_->next) : nullptr);
}

std::optional<clsXmlElement> clsXmlNode::AsElement() const {
    if (!IsElement()) {
        return std::nullopt;
    }
    return clsXmlElement(node_);
}

std::string clsXmlElement::TagName() const {
    if (node_ == nullptr || node_->name == nullptr) {
        return {};
    }
    return reinterpret_cast<const char*>(node_->name);
}

bool clsXmlElement::HasTagName(std::string_view tag) const {
    return node_ != nullptr && node_->name != nullptr &&
           tag == std::string_view(reinterpret_cast<const char*>(node_->name));
}

std::optional<std::string> clsXmlElement::GetAttribute(std::string_view name) const {
    std::string value;
    if (!ReadAttribute(name, value)) {
        return std::nullopt;
    }
    return value;
}

bool clsXmlElement::ReadAttribute(std::string_view name, std::string& value) const {
    if (node_ == nullptr) {
        return false;
    }
    // Only attributes of the element itself count (no DTD defaults exist, see the parse options):
    // compared in place, without making a C string of the name for each lookup.
    xmlAttrPtr attribute = node_->properties;
    while (attribute != nullptr &&
           (attribute->name == nullptr ||
            name != std::string_view(reinterpret_cast<const char*>(attribute->name)))) {
        attribute = attribute->next;
    }
    if (attribute == nullptr || attribute->type != XML_ATTRIBUTE_NODE) {
        return false;
    }
    const xmlNode* text = attribute->children;
    if (text == nullptr) {
        value.clear();
        return true;
    }
    if (text->next == nullptr && text->type == XML_TEXT_NODE && text->content != nullptr) {
        value.assign(reinterpret_cast<const char*>(text->content));  // the usual case
        return true;
    }
    xmlChar* joined = xmlNodeListGetString(node_->doc, attribute->children, 1);
    value.assign(joined != nullptr ? reinterpret_cast<const char*>(joined) : "");
    xmlFree(joined);
    return true;
}

bool clsXmlElement::SetAttribute(std::string_view name, std::string_view value) {
    if (node_ == nullptr || !isXmlName(name) || !isXmlText(value)) {
        return false;
    }
    const std::string key(name);
    const std::string text(value);
    return xmlSetProp(node_, asXml(key), asXml(text)) != nullptr;
}

std::vector<clsXmlNode> clsXmlElement::ChildNodes() const {
    std::vector<clsXmlNode> nodes;
    for (clsXmlNode child = FirstChild(); child.IsValid(); child = child.NextSibling()) {
        nodes.push_back(child);
    }
    return nodes;
}

clsXmlNode clsXmlElement::FirstChild() const {
    return clsXmlNode(node_ != nullptr ? firstListed(node_->children) : nullptr);
}

bool clsXmlElement::AppendChild(const clsXmlElement& child) {
    if (node_ == nullptr || child.node_ == nullptr || child.node_ == node_ ||
        child.node_->parent != nullptr || child.node_->doc != node_->doc) {
        return false;
    }
    return xmlAddChild(node_, child.node_) != nullptr;
}

clsXmlDocument::clsXmlDocument() {
    initLibrary();
}

clsXmlDocument::~clsXmlDocument() {
    Clear();
}

void clsXmlDocument::Clear() {
    for (xmlNodePtr node : unplaced_) {
        if (node->parent == nullptr) {
            xmlFreeNode(node);
        }
    }
    unplaced_.clear();
    if (doc_ != nullptr) {
        xmlFreeDoc(doc_);
        doc_ = nullptr;
    }
}

bool clsXmlDocument::LoadXml(std::string_view text) {
    Clear();
    doc_ = parse(text.data(), text.size());
    return doc_ != nullptr;
}

bool clsXmlDocument::Load(const std::string& path) {
    Clear();
    doc_ = parseFile(path);
    return doc_ != nullptr;
}

clsXmlElement clsXmlDocument::DocumentElement() const {
    return clsXmlElement(doc_ != nullptr ? xmlDocGetRootElement(doc_) : nullptr);
}

clsXmlElement clsXmlDocument::CreateElement(std::string_view tagName) {
    if (doc_ == nullptr) {
        doc_ = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
        if (doc_ == nullptr) {
            return clsXmlElement();
        }
    }
    if (!isXmlName(tagName)) {
        return clsXmlElement();
    }
    const std::string name(tagName);
    xmlNodePtr node = xmlNewDocNode(doc_, nullptr, asXml(name), nullptr);
    if (node == nullptr) {
        return clsXmlElement();
    }
    unplaced_.push_back(node);
    return clsXmlElement(node);
}

bool clsXmlDocument::Save(const std::string& path) const {
    if (doc_ == nullptr || xmlDocGetRootElement(doc_) == nullptr) {
        return false;
    }
    xmlBufferPtr buffer = xmlBufferCreate();
    if (buffer == nullptr) {
        return false;
    }
    bool ok = false;
    if (xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL)) {
        ok = xmlSaveDoc(save, doc_) >= 0;
        ok = xmlSaveClose(save) >= 0 && ok;
    }
    if (ok) {
        const std::string_view bytes(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                                     static_cast<std::size_t>(xmlBufferLength(buffer)));
        ok = ReplaceFileAtomically(path, bytes);
    }
    xmlBufferFree(buffer);
    return ok;
}

}  // namespace toblins
