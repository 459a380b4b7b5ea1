#pragma once

#include "filemanager/ssf/ssf_document.h"

#include <QComboBox>
#include <QMainWindow>

class QCloseEvent;

#include <functional>
#include <memory>
#include <string>

class QAction;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTabWidget;

namespace toblins {

class clsUnsavedWork;

class clsEditorSwitch;
class clsModalUi;
class clsNumberBox;

// The main-camera drop-down: asks its owner to refill it each time its list is opened.
class clsCameraDropDown : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> aboutToOpen;
    void showPopup() override;
};

// The SSF editor ("Stage Scene File Manager"): the scene's world, main camera and server, and
// its puppets, sounds and cameras on three tabs. Every typed text is copied into the open
// document at once; the port and the vector components only when they are numbers (the
// controller reads them as such).
//
// Before the first New or Open the window has no document: the general group, the tabs and Save
// are disabled until one exists.
class frmMainSSF : public QMainWindow {
    Q_OBJECT
public:
    frmMainSSF(clsModalUi& ui, clsEditorSwitch& editors, QWidget* parent = nullptr);
    ~frmMainSSF() override;

    // Opens the scene of that name in the base folder; false (after telling the user) when it
    // cannot be read, in which case the window keeps its previous document and contents.
    bool OpenSSF(const std::string& strFileName);

    // The open document, or null before the first New or Open.
    const clsSSF* Document() const { return doc_.get(); }
    const std::string& FileName() const { return fileName_; }

    // The list lines of the items at an index.
    QString PuppetLine(int index) const;
    QString SoundLine(int index) const;
    QString CameraLine(int index) const;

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

    void NewSSF();
    void OpenCommand();
    void SaveCommand();
    void ShowDocument();
    void SetDocumentControlsEnabled(bool enabled);
    void UpdateCaption();
    void FillMainCameraList();

    void ShowPuppet(int index);
    void ShowSound(int index);
    void ShowCamera(int index);
    void UpdatePuppetLine(int index);
    void UpdateSoundLine(int index);
    void UpdateCameraLine(int index);

    void AddPuppet();
    void AddSound();
    void AddCamera();
    void DeletePuppet();
    void DeleteSound();
    void DeleteCamera();
    void EditRGM();

    // Connects a box to a field of the item selected in `list`: each change of the text is stored
    // there and the item's line rebuilt. With `number`, only changes it lets store are stored.
    template <typename Item>
    void BindItemBox(QLineEdit* box, QListWidget* list, Item& (clsSSF::*items)(int),
                     int (clsSSF::*count)() const, std::string Item::*field,
                     void (frmMainSSF::*updateLine)(int), const clsNumberBox* number = nullptr);

    clsModalUi& ui_;
    clsEditorSwitch& editors_;
    QString baseCaption_;
    std::unique_ptr<clsSSF> doc_;
    clsUnsavedWork* unsaved_ = nullptr;  // a child: the document against its file
    std::string fileName_;
    std::string folder_;  // the open document's folder; empty for a new one

    QGroupBox* generalGroup_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QLineEdit* txtWorld_ = nullptr;
    clsCameraDropDown* txtMainCamera_ = nullptr;
    QLineEdit* txtNickname_ = nullptr;
    QLineEdit* txtServer_ = nullptr;
    QLineEdit* txtPort_ = nullptr;

    QListWidget* lstPuppets_ = nullptr;
    QGroupBox* puppetGroup_ = nullptr;
    QLineEdit* txtRGM_ = nullptr;
    QLineEdit* txtPosX_ = nullptr;
    QLineEdit* txtPosY_ = nullptr;
    QLineEdit* txtPosZ_ = nullptr;
    QLineEdit* txtScaleX_ = nullptr;
    QLineEdit* txtScaleY_ = nullptr;
    QLineEdit* txtScaleZ_ = nullptr;
    QLineEdit* txtOrienX_ = nullptr;
    QLineEdit* txtOrienY_ = nullptr;
    QLineEdit* txtOrienZ_ = nullptr;

    QListWidget* lstSounds_ = nullptr;
    QGroupBox* soundGroup_ = nullptr;
    QLineEdit* txtNameSound_ = nullptr;
    QLineEdit* txtFileSound_ = nullptr;
    QRadioButton* chkDialog_ = nullptr;
    QRadioButton* chkSound_ = nullptr;

    QListWidget* lstCameras_ = nullptr;
    QGroupBox* cameraGroup_ = nullptr;
    QLineEdit* txtCamera_ = nullptr;
    QLineEdit* txtPosXCam_ = nullptr;
    QLineEdit* txtPosYCam_ = nullptr;
    QLineEdit* txtPosZCam_ = nullptr;
    QLineEdit* txtOriXCam_ = nullptr;
    QLineEdit* txtOriYCam_ = nullptr;
    QLineEdit* txtOriZCam_ = nullptr;

    QAction* menSaveSSF_ = nullptr;
};

// What a scene lacks that the renderer needs, as the end of "The scene was saved with no ...":
// "world", "main camera", "world and no main camera"; empty when it has both.
std::string MissingSceneParts(const clsSSF& scene);

}  // namespace toblins
