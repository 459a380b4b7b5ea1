#include "controller/files/xml_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlversion.h>

#include "controller/files/save_target.h"

namespace gantrix {
namespace {

// Parse options for every file: blank text between elements is dropped, the network is never used,
// and the library's own error printing is off (parse() reports one line itself). No option that
// loads external DTDs or substitutes entities is set, and the library's limits on entity expansion
// and nesting depth stay in force (no XML_PARSE_HUGE).
constexpr int kParseOptions =
    XML_PARSE_NOBLANKS | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Marks the parser contexts that belong to the controller's files, so that the entity loader can
// refuse everything for them while leaving any other libxml2 user in the process alone. The mark
// is the context's flag "a document type declaration was refused".
struct ParserMark {
    bool refusedDocumentType = false;
};

std::mutex setupGuard;
bool librarySetUp = false;                      // guarded by setupGuard
xmlExternalEntityLoader otherLoader = nullptr;  // set once, guarded by setupGuard
std::atomic<int> documentsHeld{0};

// Stops the parse at a document type declaration, before any entity or default attribute in it
// is read: an internal entity referenced thousands of times would otherwise grow without end.
void refuseDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    static_cast<ParserMark*>(parser->_private)->refusedDocumentType = true;
    xmlStopParser(parser);
}

xmlParserInputPtr refuseExternalResources(const char* url, const char* id,
                                          xmlParserCtxtPtr context) {
    if (context != nullptr && context->sax != nullptr &&
        context->sax->internalSubset == refuseDocumentType)
        return nullptr;
    return otherLoader != nullptr ? otherLoader(url, id, context) : nullptr;
}

// The library version check (2.4.3 or later of major version 2, numeric form 20403), the parser's
// global initialisation, and the entity loader that keeps our files from reaching outside.
void setUpLibrary() {
    std::lock_guard lock(setupGuard);
    if (librarySetUp)
        return;
    xmlCheckVersion(20403);
    xmlInitParser();
    if (otherLoader == nullptr) {
        otherLoader = xmlGetExternalEntityLoader();
        xmlSetExternalEntityLoader(refuseExternalResources);
    }
    librarySetUp = true;
}

}  // namespace

XmlFile::XmlFile(std::string path) : path_(std::move(path)) {
    setUpLibrary();
}

XmlFile::~XmlFile() {
    releaseDocument();
}

void XmlFile::releaseDocument() {
    if (document_ == nullptr)
        return;
    xmlFreeDoc(document_);
    document_ = nullptr;
    --documentsHeld;
}

bool XmlFile::parse() {
    releaseDocument();
    if (fromText_) {
        if (text_.size() > static_cast<size_t>(INT_MAX))
            return false;
        return parseWith([this](void* context) {
            return xmlCtxtReadMemory(static_cast<xmlParserCtxtPtr>(context), text_.data(),
                                     static_cast<int>(text_.size()), path_.c_str(), nullptr,
                                     kParseOptions);
        });
    }
    // O_NONBLOCK keeps the open from waiting on a pipe with no writer; only regular files are read.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    const bool parsed =
        ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && parseWith([this, fd](void* context) {
            return xmlCtxtReadFd(static_cast<xmlParserCtxtPtr>(context), fd, path_.c_str(), nullptr,
                                 kParseOptions);
        });
    ::close(fd);
    return parsed;
}

bool XmlFile::parseWith(const std::function<XmlDocument*(void* context)>& read) {
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (context == nullptr)
        return false;
    ParserMark mark;
    context->_private = &mark;
    context->sax->internalSubset = refuseDocumentType;
    document_ = read(context);
    if (mark.refusedDocumentType) {
        std::fprintf(stderr, "%s: a document type declaration is not allowed in this file\n",
                     path_.c_str());
        if (document_ != nullptr)
            xmlFreeDoc(document_);
        document_ = nullptr;
    } else if (document_ == nullptr) {
        const xmlError* error = xmlCtxtGetLastError(context);
        if (error != nullptr && error->message != nullptr) {
            std::fprintf(stderr, "%s:%d: %s", path_.c_str(), error->line, error->message);
        }
    } else {
        ++documentsHeld;
    }
    xmlFreeParserCtxt(context);
    return document_ != nullptr;
}

XmlNode* XmlFile::checkedRoot(const char* expectedRoot) {
    if (!parse()) {
        std::fputs("Could no create parser instance!\n", stdout);
        return nullptr;
    }
    XmlNode* element = xmlDocGetRootElement(document_);
    if (element == nullptr || element->name == nullptr || element->name[0] == '\0' ||
        std::strcmp(reinterpret_cast<const char*>(element->name), expectedRoot) != 0) {
        std::fputs("Document is invalid!\n", stdout);
        releaseDocument();
        return nullptr;
    }
    return element;
}

bool XmlFile::save(const std::string& targetPath) const {
    if (document_ == nullptr)
        return false;
    const std::optional<std::string> text = documentText();
    return text && filerules::replaceFile(targetPath, *text, kSaveTemporaryNames);
}

std::optional<std::string> XmlFile::documentText() const {
    if (document_ == nullptr)
        return std::nullopt;
    xmlChar* text = nullptr;
    int size = 0;
    // The library's plain writer: declaration, then the tree as it stands, no indentation added.
    xmlDocDumpFormatMemory(document_, &text, &size, 0);
    if (text == nullptr || size < 0) {
        xmlFree(text);
        return std::nullopt;
    }
    std::string result(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
    xmlFree(text);
    return result;
}

bool XmlFile::cleanupLibrary() {
    std::lock_guard lock(setupGuard);
    if (documentsHeld.load() != 0)
        return false;
    xmlCleanupParser();
    librarySetUp = false;
    return true;
}

bool XmlFile::newDocument(const char* rootName) {
    releaseDocument();
    XmlDocument* document = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    if (document == nullptr)
        return false;
    XmlNode* element =
        xmlNewDocNode(document, nullptr, reinterpret_cast<const xmlChar*>(rootName), nullptr);
    if (element == nullptr) {
        xmlFreeDoc(document);
        return false;
    }
    xmlDocSetRootElement(document, element);
    document_ = document;
    ++documentsHeld;
    return true;
}

XmlNode* XmlFile::root() const {
    return document_ != nullptr ? xmlDocGetRootElement(document_) : nullptr;
}

const char* XmlFile::elementName(const XmlNode* node) {
    if (node == nullptr || node->type != XML_ELEMENT_NODE || node->name == nullptr)
        return nullptr;
    return reinterpret_cast<const char*>(node->name);
}

bool XmlFile::isElement(const XmlNode* node, const char* name) {
    const char* actual = elementName(node);
    return actual != nullptr && std::strcmp(actual, name) == 0;
}

XmlNode* XmlFile::firstChild(const XmlNode* node) {
    return node != nullptr ? node->children : nullptr;
}

long XmlFile::lineOf(const XmlNode* node) {
    return node != nullptr ? std::max(0L, xmlGetLineNo(node)) : 0;
}

XmlNode* XmlFile::nextSibling(const XmlNode* node) {
    return node != nullptr ? node->next : nullptr;
}

std::optional<std::string> XmlFile::attribute(const XmlNode* element, const char* name) {
    if (element == nullptr || element->type != XML_ELEMENT_NODE)
        return std::nullopt;
    // The usual attribute, one plain text, is copied once from the tree; libxml2's own lookup
    // below would copy it into a buffer of its own first. Anything else takes that lookup.
    for (const xmlAttr* property = element->properties; property != nullptr;
         property = property->next) {
        if (property->ns != nullptr || property->name == nullptr ||
            std::strcmp(reinterpret_cast<const char*>(property->name), name) != 0)
            continue;
        const xmlNode* text = property->children;
        if (text == nullptr)
            return std::string();
        if (text->next == nullptr && text->type == XML_TEXT_NODE && text->content != nullptr)
            return std::string(reinterpret_cast<const char*>(text->content));
        break;
    }
    xmlChar* value = xmlGetNoNsProp(element, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr)
        return std::nullopt;
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

XmlNode* XmlFile::appendChild(XmlNode* parent, const char* name) {
    if (parent == nullptr)
        return nullptr;
    return xmlNewChild(parent, parent->ns, reinterpret_cast<const xmlChar*>(name), nullptr);
}

bool XmlFile::setAttribute(XmlNode* element, const char* name, std::string_view value) {
    if (element == nullptr)
        return false;
    const std::string terminated(value);
    return xmlSetProp(element, reinterpret_cast<const xmlChar*>(name),
                      reinterpret_cast<const xmlChar*>(terminated.c_str())) != nullptr;
}

void XmlFile::removeAttribute(XmlNode* element, const char* name) {
    if (element != nullptr)
        xmlUnsetProp(element, reinterpret_cast<const xmlChar*>(name));
}

}  // namespace gantrix
