#include "filemanager/app/file_manager.h"

#include "filemanager/common/command_line.h"
#include "filemanager/common/modal_ui.h"
#include "filemanager/common/paths.h"
#include "filemanager/common/window_helpers.h"
#include "filemanager/rgd/frm_main_rgd.h"
#include "filemanager/rgm/frm_main_rgm.h"
#include "filemanager/ssf/frm_main_ssf.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace toblins {

namespace {

namespace fs = std::filesystem;

// The path made absolute against the current folder, without "." components: its folder becomes
// the base folder, against which the mapping's paths are stored. ".." is kept, since a folder
// before it may be a symbolic link.
std::string AbsoluteDocumentPath(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (error)
        return path;
    fs::path cleaned;
    for (const fs::path& part : absolute) {
        if (part != "." && !part.empty())
            cleaned /= part;
    }
    return cleaned.string();
}

// Why `path` cannot be opened as a document; empty when it is a file that can be read.
std::string WhyNotReadable(const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found)
        return "there is no such file";
    if (status.type() == fs::file_type::directory)
        return "it is a folder";
    if (!error && status.type() != fs::file_type::regular)
        return "it is not a regular file";
    // Non-blocking, so that a named pipe put in a file's place cannot hold the start up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    ::close(fd);
    return {};
}

const char* KindName(DocumentKind kind) {
    switch (kind) {
        case DocumentKind::ssf:
            return "SSF";
        case DocumentKind::rgd:
            return "RGD";
        case DocumentKind::rgm:
        case DocumentKind::none:
            break;
    }
    return "RGM";
}

}  // namespace

clsFileManager::clsFileManager(clsModalUi& ui, std::function<void()> quit)
    : ui_(ui), quit_(std::move(quit)) {}

clsFileManager::~clsFileManager() = default;

void clsFileManager::Start() {
    BringUp(&RGMEditor());
}

void clsFileManager::StartWith(const std::string& path) {
    const DocumentKind kind = DocumentKindOf(path);
    QWidget* editor = kind == DocumentKind::ssf   ? static_cast<QWidget*>(&SSFEditor())
                      : kind == DocumentKind::rgd ? static_cast<QWidget*>(&RGDEditor())
                                                  : static_cast<QWidget*>(&RGMEditor());
    BringUp(editor);
    const std::string absolute = AbsoluteDocumentPath(path);
    if (const std::string why = WhyNotReadable(absolute); !why.empty()) {
        ui_.ShowMessage(editor, std::string("Cannot open the ") + KindName(kind) + " file " +
                                    absolute + ": " + why + ".");
        return;
    }
    SetBaseFolderFrom(absolute);
    const std::string name = FileNameOf(absolute);
    switch (kind) {
        case DocumentKind::ssf:
            SSFEditor().OpenSSF(name);
            break;
        case DocumentKind::rgd:
            RGDEditor().OpenRGD(name);
            break;
        case DocumentKind::rgm:
        case DocumentKind::none:
            RGMEditor().OpenRGM(name);
            break;
    }
}

frmMainRGM& clsFileManager::RGMEditor() {
    if (!rgm_) {
        rgm_ = std::make_unique<frmMainRGM>(ui_, *this);
    }
    return *rgm_;
}

frmMainSSF& clsFileManager::SSFEditor() {
    if (!ssf_) {
        ssf_ = std::make_unique<frmMainSSF>(ui_, *this);
    }
    return *ssf_;
}

frmMainRGD& clsFileManager::RGDEditor() {
    if (!rgd_) {
        rgd_ = std::make_unique<frmMainRGD>(ui_, *this);
    }
    return *rgd_;
}

void clsFileManager::ShowRGMEditor() {
    BringUp(&RGMEditor());
}

void clsFileManager::ShowSSFEditor() {
    BringUp(&SSFEditor());
}

void clsFileManager::ShowRGDEditor() {
    BringUp(&RGDEditor());
}

bool clsFileManager::OpenRGM(const std::string& fileName) {
    return RGMEditor().OpenRGM(fileName);
}

bool clsFileManager::OpenSSF(const std::string& fileName) {
    return SSFEditor().OpenSSF(fileName);
}

void clsFileManager::ExitAll() {
    // Every changed document is asked about once, before any window goes: Cancel on any of them
    // keeps the program running with every window as it was.
    if ((rgm_ && !rgm_->MayDropDocument()) || (ssf_ && !ssf_->MayDropDocument()) ||
        (rgd_ && !rgd_->MayDropDocument())) {
        return;
    }
    // Hidden, not closed: a close would ask again about a document the user chose to discard.
    for (QWidget* window : std::initializer_list<QWidget*>{rgm_.get(), ssf_.get(), rgd_.get()}) {
        if (window != nullptr) {
            window->hide();
        }
    }
    if (quit_) {
        quit_();
    }
}

}  // namespace toblins
