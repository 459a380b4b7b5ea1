#pragma once

#include <QObject>
#include <QString>

class QLineEdit;

namespace toblins {

class clsModalUi;

// Keeps a text box whose value the controller reads as a number from giving the document
// anything else. While the user types, only texts that are numbers may be stored (MayStore); when
// the user finishes (Return, or the box loses the focus) with a text that is not one, the box
// shows (and so stores again) the value it held before the edit, and a message names the field.
// Texts the program puts into the box (a stored value shown) are taken as they are. Owned by the
// box.
class clsNumberBox : public QObject {
public:
    enum class Kind {
        Decimal,  // a limit or a vector component, read with "%f"
        Port,     // a UDP port, 1 to 65535
    };

    // `field` is the name the user knows the box by ("MAX", "Port"); `maxTyped`, when not 0, is
    // the number of characters the user may type (a longer text shown is shown whole).
    clsNumberBox(QLineEdit* box, QString field, Kind kind, clsModalUi& ui, int maxTyped = 0);

    // True when a change of the box to `text` may be stored in the document.
    bool MayStore(const QString& text) const;
    // The value the box stands for: its text when that may be stored, else the last one that
    // could (the stored value the box keeps).
    const QString& Kept() const { return kept_; }
    // Shows a stored value whole, whatever the typing limit.
    void Show(const QString& text);

private:
    bool IsNumber(const QString& text) const;
    void Finish();

    QLineEdit* box_;
    QString field_;
    Kind kind_;
    clsModalUi& ui_;
    int maxTyped_;
    QString kept_;
    bool editing_ = false;  // the user has changed the text since the box last showed a value
    QString beforeEdit_;    // the value the box held when the user began changing it
};

}  // namespace toblins
