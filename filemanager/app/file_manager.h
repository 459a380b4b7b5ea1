#pragma once

#include "filemanager/common/editor_switch.h"

#include <functional>
#include <memory>
#include <string>

namespace toblins {

class clsModalUi;
class frmMainRGD;
class frmMainRGM;
class frmMainSSF;

// Keeps the file manager's three editor windows: each exists at most once, is created the first
// time it is needed (shown, or asked to open a file) and then kept with its document, also when
// the user closes it with its close box (it is only hidden then). Start() shows the RGM editor;
// StartWith() the editor of a document named on the command line, with that document.
class clsFileManager : public clsEditorSwitch {
public:
    // `quit` ends the program's event loop (QCoreApplication::quit in the program).
    clsFileManager(clsModalUi& ui, std::function<void()> quit);
    ~clsFileManager() override;

    // Start-up: creates and shows the RGM editor.
    void Start();

    // Start-up with a document (.rgm, .ssf or .rgd): shows the editor of its kind and opens the
    // document in it; the document's folder becomes the base folder, as after a first File > Open.
    // A path that names no readable file is said, with the reason, over that editor, which then
    // starts without a document (the base folder stays unset).
    void StartWith(const std::string& path);

    void ShowRGMEditor() override;
    void ShowSSFEditor() override;
    void ShowRGDEditor() override;
    bool OpenRGM(const std::string& fileName) override;
    bool OpenSSF(const std::string& fileName) override;
    void ExitAll() override;

    // The windows, created on first use.
    frmMainRGM& RGMEditor();
    frmMainSSF& SSFEditor();
    frmMainRGD& RGDEditor();

    // The windows created so far (null until first use).
    frmMainRGM* ExistingRGMEditor() const { return rgm_.get(); }
    frmMainSSF* ExistingSSFEditor() const { return ssf_.get(); }
    frmMainRGD* ExistingRGDEditor() const { return rgd_.get(); }

private:
    clsModalUi& ui_;
    std::function<void()> quit_;
    std::unique_ptr<frmMainRGM> rgm_;
    std::unique_ptr<frmMainSSF> ssf_;
    std::unique_ptr<frmMainRGD> rgd_;
};

}  // namespace toblins
