#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace toblins {

class clsModalUi;

// The New dialog of the RGM editor ("New Toblin Mapping"): the puppet's name and the path of the
// model's text file (.lta). OK checks that both are given, sets blnOk and hides the dialog, which
// keeps its texts for the next New; Cancel or closing the dialog leaves blnOk false.
class frmNewRGM : public QDialog {
    Q_OBJECT
public:
    explicit frmNewRGM(clsModalUi& ui, QWidget* parent = nullptr);

    // True when the dialog was last closed with OK.
    bool blnOk = false;

    QString RGMName() const;
    QString ModelPath() const;

private:
    void ChooseModel();
    void Confirm();

    clsModalUi& ui_;
    QLineEdit* txtRGMName_ = nullptr;
    QLineEdit* txtModel_ = nullptr;
};

}  // namespace toblins
