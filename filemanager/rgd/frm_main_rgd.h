#pragma once

#include "filemanager/rgd/rgd_document.h"

#include <QMainWindow>

class QCloseEvent;

#include <memory>
#include <string>

class QAction;
class QGroupBox;
class QLineEdit;
class QListWidget;

namespace toblins {

class clsUnsavedWork;

class clsEditorSwitch;
class clsModalUi;

// The RGD editor ("Toblin Performance Descriptor Manager"): a performance's title, main world and
// ordered scenes, each naming a stage scene file that "&Edit SSF File" opens in the SSF editor.
// Every typed text is copied into the open document at once, without checks.
//
// Before the first New or Open the window has no document: its groups and Save are disabled
// until one exists.
class frmMainRGD : public QMainWindow {
    Q_OBJECT
public:
    frmMainRGD(clsModalUi& ui, clsEditorSwitch& editors, QWidget* parent = nullptr);
    ~frmMainRGD() override;

    // Opens the performance of that name in the base folder; false (after telling the user) when
    // it cannot be read, in which case the window keeps its previous document and contents.
    bool OpenRGD(const std::string& strFileName);

    const clsRGD* Document() const { return doc_.get(); }
    const std::string& FileName() const { return fileName_; }

    // The list line of the scene at an index.
    QString SceneLine(int index) const;

    // Whether the document differs from its file (the caption then ends with "*").
    bool IsModified() const;
    // Asks about a changed document as the close box does: true when it may go (unchanged,
    // discarded, or saved), false when the user cancels.
    bool MayDropDocument();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Asks before a document with unsaved changes goes.
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void BuildMenus();
    void ConnectEdits();

    void NewRGD();
    void OpenCommand();
    void SaveCommand();
    void ShowDocument();
    void ShowScene(int index);
    void UpdateSceneLine(int index);
    void UpdateCaption();
    void SetDocumentControlsEnabled(bool enabled);
    void AddScene();
    void DeleteScene();
    void EditSSF();

    clsModalUi& ui_;
    clsEditorSwitch& editors_;
    QString baseCaption_;
    std::unique_ptr<clsRGD> doc_;
    clsUnsavedWork* unsaved_ = nullptr;  // a child: the document against its file
    std::string fileName_;
    std::string folder_;  // the open document's folder; empty for a new one

    QGroupBox* generalGroup_ = nullptr;
    QGroupBox* scenesGroup_ = nullptr;
    QGroupBox* sceneGroup_ = nullptr;
    QLineEdit* txtTitle_ = nullptr;
    QLineEdit* txtWorld_ = nullptr;
    QListWidget* lstScenes_ = nullptr;
    QLineEdit* txtName_ = nullptr;
    QLineEdit* txtSSF_ = nullptr;
    QAction* menSaveRGD_ = nullptr;
};

}  // namespace toblins
