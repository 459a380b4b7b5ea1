/*
 * Asks for a name and a model path in a fixed-size modal dialog and reports through blnOk whether
 * the user confirmed them. The constructor builds the controls and wires the buttons; Confirm
 * accepts only when both fields hold text, and rejecting the dialog clears blnOk. The text getters
 * read the edit boxes directly, so a caller can use them after the dialog closes while the object
 * still exists.
 */
#include "filemanager/rgm/frm_new_rgm.h"

#include "filemanager/common/modal_ui.h"
#include "filemanager/common/pixel_layout.h"
#include "filemanager/common/window_helpers.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace toblins {

frmNewRGM::frmNewRGM(clsModalUi& ui, QWidget* parent) : QDialog(parent), ui_(ui) {
    setObjectName(QStringLiteral("frmNewRGM"));
    setWindowTitle(QStringLiteral("New Toblin Mapping"));
    setModal(true);
    const PixelLayout px(this);
    setFont(px.DialogFont());
    setFixedSize(px(312), px(170));

    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    px.Place(frame, 4, 0, 305, 165);

    px.Place(px.Label(frame, "Label2", "Name"), 16, 24, 28, 13);
    txtRGMName_ = new QLineEdit(frame);
    txtRGMName_->setObjectName(QStringLiteral("txtRGMName"));
    px.Place(txtRGMName_, 16, 40, 193, 21);

    px.Place(px.Label(frame, "Label1", "LichTech Model"), 16, 68, 77, 13);
    txtModel_ = new QLineEdit(frame);
    txtModel_->setObjectName(QStringLiteral("txtModel"));
    px.Place(txtModel_, 16, 84, 249, 21);
    auto* command1 = px.Button(frame, "Command1", "...");
    px.Place(command1, 268, 84, 21, 21);

    auto* command2 = px.Button(frame, "Command2", "OK");
    px.Place(command2, 80, 128, 61, 25);
    // Pressing Enter in either text box triggers OK, so it goes through the same checks in
    // Confirm.
    command2->setDefault(true);
    auto* command3 = px.Button(frame, "Command3", "Cancel");
    px.Place(command3, 156, 128, 61, 25);

    LetLabelsRunOn(this);

    connect(command1, &QPushButton::clicked, this, &frmNewRGM::ChooseModel);
    connect(command2, &QPushButton::clicked, this, &frmNewRGM::Confirm);
    connect(command3, &QPushButton::clicked, this, [this] {
        blnOk = false;
        reject();
    });
    // Closing the dialog or pressing Escape rejects it as Cancel does.
    connect(this, &QDialog::rejected, this, [this] { blnOk = false; });
}

QString frmNewRGM::RGMName() const {
    return txtRGMName_->text();
}

QString frmNewRGM::ModelPath() const {
    return txtModel_->text();
}

void frmNewRGM::ChooseModel() {
    const std::string chosen =
        ui_.OpenFileName(this, "LichTech Model Files (*.lta)|*.lta", std::string());
    // An empty result leaves the model box as it was, so a path picked or typed earlier is kept.
    if (!chosen.empty()) {
        txtModel_->setText(ToQ(chosen));
    }
}

// The name is checked first: with both boxes empty, only the name message appears and the dialog
// stays open with focus there.
void frmNewRGM::Confirm() {
    if (txtRGMName_->text().isEmpty()) {
        ui_.ShowMessage(this, "Please enter the name of the RGM");
        txtRGMName_->setFocus();
        return;
    }
    if (txtModel_->text().isEmpty()) {
        ui_.ShowMessage(this, "Please select the model for the RGM file");
        txtModel_->setFocus();
        return;
    }
    // Set before accept() so that code reacting to the close already sees it; accept() does not
    // emit rejected, so the flag stays true.
    blnOk = true;
    accept();
}

}  // namespace toblins
