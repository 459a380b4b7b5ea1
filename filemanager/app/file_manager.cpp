#include "filemanager/app/file_manager.h"

#include "filemanager/common/window_helpers.h"
#include "filemanager/rgd/frm_main_rgd.h"
#include "filemanager/rgm/frm_main_rgm.h"
#include "filemanager/ssf/frm_main_ssf.h"

#include <utility>

namespace toblins {

clsFileManager::clsFileManager(clsModalUi& ui, std::function<void()> quit)
    : ui_(ui), quit_(std::move(quit)) {}

clsFileManager::~clsFileManager() = default;

void clsFileManager::Start() {
    BringUp(&RGMEditor());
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
