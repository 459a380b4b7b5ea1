#pragma once

#include "filemanager/common/model_scan.h"
#include "filemanager/rgm/rgm_document.h"

#include <QMainWindow>

class QCloseEvent;

#include <memory>
#include <string>

class QAbstractButton;
class QAction;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QWidget;

namespace toblins {

class clsUnsavedWork;

class clsEditorSwitch;
class clsModalUi;
class clsNumberBox;
class frmNewRGM;

// The RGM editor ("Toblin Mapping Manager"): creates a puppet mapping from a LithTech model
// through the New dialog, makes joints of model nodes and enables model animations, and opens
// and saves RGM files. Every edit is copied into the open document at once; the limits only
// when they are numbers (the controller reads them as such).
//
// Before the first New or Open the window has no document: the texture and bitmap boxes, their
// "..." buttons and Save are disabled until one exists.
class frmMainRGM : public QMainWindow {
    Q_OBJECT
public:
    frmMainRGM(clsModalUi& ui, clsEditorSwitch& editors, QWidget* parent = nullptr);
    ~frmMainRGM() override;

    // Opens the RGM file of that name in the base folder into the window; false (after telling
    // the user) when it cannot be opened, in which case the window keeps what it showed.
    bool OpenRGM(const std::string& name);

    // The open document, or null before the first New or Open.
    const clsRGM* Document() const { return doc_.get(); }
    // The file name (without folder) of the open document; empty for a new, unsaved one.
    const std::string& FileName() const { return fileName_; }
    // The model text file scanned last.
    const std::string& LtaFile() const { return ltaFile_; }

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

    void NewRGM();
    void OpenCommand();
    void SaveCommand();
    void FillModelLists();
    void ShowDocument();
    void ShowJoint(int index);
    void UpdateCaption();
    void SetDocumentControlsEnabled(bool enabled);

    void MakeJoint();
    void EnableAnimation();
    void RenameJoint();
    void RenameAnimation();
    void DeleteJoint();
    void DeleteAnimation();

    // Shows the selected joint's line anew after an edit.
    void ShowJointLine();
    // The joint selected in lstJoints, or null.
    clsJoint* SelectedJoint();

    clsModalUi& ui_;
    clsEditorSwitch& editors_;
    QString baseCaption_;
    std::unique_ptr<clsRGM> doc_;
    clsUnsavedWork* unsaved_ = nullptr;  // a child: the document against its file
    std::string fileName_;
    std::string folder_;  // the open document's folder; empty for a new one
    std::string ltaFile_;
    clsModelScan scan_;
    std::unique_ptr<frmNewRGM> newDialog_;
    // Set while the selected joint is being shown, so that filling the controls does not write
    // the shown values back into the joint.
    bool showingJoint_ = false;
    // Set while the Vector boxes show a joint made or selected, so that choosing a node for the
    // next joint clears them.
    bool axesShowAJoint_ = false;

    QLineEdit* txtName_ = nullptr;
    QLineEdit* txtModel_ = nullptr;
    QLineEdit* txtTexture_ = nullptr;
    QLineEdit* txtBitmap_ = nullptr;
    QWidget* command3_ = nullptr;
    QWidget* command4_ = nullptr;
    QListWidget* lstNodes_ = nullptr;
    QListWidget* lstJoints_ = nullptr;
    QListWidget* lstAnims_ = nullptr;
    QListWidget* lstAnimations_ = nullptr;
    QRadioButton* chkRotate_ = nullptr;
    QRadioButton* chkTranslate_ = nullptr;
    QButtonGroup* actionGroup_ = nullptr;
    QLineEdit* txtMin_ = nullptr;
    QLineEdit* txtMax_ = nullptr;
    clsNumberBox* minBox_ = nullptr;  // owned by txtMin_
    clsNumberBox* maxBox_ = nullptr;  // owned by txtMax_
    QCheckBox* chkX_ = nullptr;
    QCheckBox* chkY_ = nullptr;
    QCheckBox* chkZ_ = nullptr;
    QAction* menSaveRGM_ = nullptr;
};

// The list line of a joint: its description, in brackets its model node, then its action, axes
// and limits: "Nod (Head) rotate XZ -90.0..90.0" ("-" for no axis).
QString JointLine(const clsJoint& joint);
// The list line of an animation: its name and, in brackets, the model's name of it.
QString AnimationLine(const clsAnimation& animation);
// The leading number of a text as a number (0 when it starts with none): "1.0" gives 1,
// "-0.5abc" gives -0.5, "x1" gives 0.
double LeadingNumber(const std::string& text);

}  // namespace toblins
