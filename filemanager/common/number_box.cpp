#include "filemanager/common/number_box.h"

#include "filemanager/common/modal_ui.h"
#include "filemanager/common/number_text.h"

#include <QLineEdit>

#include <algorithm>

namespace toblins {

clsNumberBox::clsNumberBox(QLineEdit* box, QString field, Kind kind, clsModalUi& ui, int maxTyped)
    : QObject(box), box_(box), field_(std::move(field)), kind_(kind), ui_(ui), maxTyped_(maxTyped) {
    kept_ = box->text();
    if (maxTyped_ > 0) {
        box_->setMaxLength(std::max<int>(maxTyped_, static_cast<int>(kept_.size())));
    }
    connect(box_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!box_->isModified()) {
            editing_ = false;
        } else if (!editing_) {
            // The user's first change since the box last showed a value: that value is what a
            // refused edit returns to, not a number typed on the way ("9" while "90.0" is erased).
            editing_ = true;
            beforeEdit_ = kept_;
        }
        if (MayStore(text)) {
            kept_ = text;
        }
    });
    connect(box_, &QLineEdit::editingFinished, this, [this] { Finish(); });
}

bool clsNumberBox::IsNumber(const QString& text) const {
    const std::string bytes = text.toStdString();
    return kind_ == Kind::Port ? IsPortText(bytes) : IsNumberText(bytes);
}

bool clsNumberBox::MayStore(const QString& text) const {
    // A text the program set (showing a stored value) leaves the box unmodified.
    return !box_->isModified() || IsNumber(text);
}

void clsNumberBox::Show(const QString& text) {
    if (maxTyped_ <= 0) {
        box_->setText(text);
        return;
    }
    // The limit never cuts a text in the box: it is raised before a longer text arrives and
    // lowered only once a shorter one is there.
    const int limit = std::max<int>(maxTyped_, static_cast<int>(text.size()));
    if (limit > box_->maxLength()) {
        box_->setMaxLength(limit);
        box_->setText(text);
    } else {
        box_->setText(text);
        box_->setMaxLength(limit);
    }
}

void clsNumberBox::Finish() {
    const QString typed = box_->text();
    if (!box_->isModified() || IsNumber(typed)) {
        editing_ = false;
        return;
    }
    // The value from before the edit goes back (and is stored again) first, so that the focus
    // the message takes cannot finish the edit a second time.
    Show(editing_ ? beforeEdit_ : kept_);
    const QString rule = kind_ == Kind::Port ? QStringLiteral("a whole number from 1 to 65535")
                                             : QStringLiteral("a number");
    const QString kept =
        kept_.isEmpty() ? QStringLiteral("empty") : QStringLiteral("\"%1\"").arg(kept_);
    const std::string message = QStringLiteral("%1 must be %2: \"%3\" is not one, so %1 stays %4.")
                                    .arg(field_, rule, typed, kept)
                                    .toStdString();
    // Told once the focus change that finished the edit is over, not in the middle of it.
    QMetaObject::invokeMethod(
        this, [this, message] { ui_.ShowMessage(box_->window(), message); }, Qt::QueuedConnection);
}

}  // namespace toblins
