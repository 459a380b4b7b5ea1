/*
 * Asks before a changed document is dropped and keeps the window's caption up to date. Both rest
 * on the same comparison, IsModified, which is made afresh at each call, so there is no changed
 * flag to maintain.
 */
#include "filemanager/common/unsaved_work.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "filemanager/common/modal_ui.h"

namespace toblins {

clsUnsavedWork::clsUnsavedWork(QWidget& window, clsModalUi& ui, clsSavedState saved,
                               std::function<std::string()> documentName,
                               std::function<void()> save, std::function<void()> showCaption)
    : QObject(&window),
      window_(window),
      ui_(ui),
      saved_(std::move(saved)),
      documentName_(std::move(documentName)),
      save_(std::move(save)),
      showCaption_(std::move(showCaption)) {
    // Installed on the application because a release goes to the control concerned, and a filter
    // on the window alone would miss those the control accepts.
    qApp->installEventFilter(this);
}

void clsUnsavedWork::MarkSaved() {
    saved_.markSaved();
}

bool clsUnsavedWork::IsModified() const {
    return saved_.differs();
}

std::string SaveChangesQuestion(const std::string& documentName, const std::string& action) {
    const std::string name = documentName.empty() ? "The document" : documentName;
    return name + " has changed since it was saved. Save it before " + action + "?";
}

bool clsUnsavedWork::MayDropChanges(const std::string& action) {
    if (!IsModified())
        return true;
    switch (ui_.AskSaveChanges(&window_, SaveChangesQuestion(documentName_(), action))) {
        case eUnsavedAnswer::Save:
            save_();
            // The save command returns nothing, so a failed or cancelled save shows only in the
            // document still differing; a successful one must have called MarkSaved by now.
            return !IsModified();
        case eUnsavedAnswer::Discard:
            return true;
        case eUnsavedAnswer::Cancel:
            break;
    }
    return false;
}

bool clsUnsavedWork::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyRelease || type == QEvent::MouseButtonRelease) && !captionPending_) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // A dialog is its own window(), so input in a dialog owned by this window is passed over.
        if (widget != nullptr && widget->window() == &window_) {
            // After the control has taken the input into the document.
            captionPending_ = true;
            // Releases that arrive before the timer fires share one caption update.
            QTimer::singleShot(0, this, [this] {
                captionPending_ = false;
                showCaption_();
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace toblins
