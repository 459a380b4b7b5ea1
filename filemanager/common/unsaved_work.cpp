#include "filemanager/common/unsaved_work.h"

#include <QApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <fstream>
#include <sstream>

#include "filemanager/common/modal_ui.h"

namespace toblins {

clsUnsavedWork::clsUnsavedWork(QWidget& window, clsModalUi& ui,
                               std::function<std::string()> savedForm, std::function<void()> save,
                               std::function<void()> showCaption)
    : QObject(&window),
      window_(window),
      ui_(ui),
      savedForm_(std::move(savedForm)),
      save_(std::move(save)),
      showCaption_(std::move(showCaption)) {
    qApp->installEventFilter(this);
}

void clsUnsavedWork::MarkSaved() {
    saved_ = savedForm_();
}

bool clsUnsavedWork::IsModified() const {
    return savedForm_() != saved_;
}

bool clsUnsavedWork::MayDropChanges(const std::string& action) {
    if (!IsModified())
        return true;
    switch (ui_.AskSaveChanges(&window_,
                               "The document has changed since it was saved.\nSave it "
                               "before " +
                                   action + "?")) {
        case eUnsavedAnswer::Save:
            save_();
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
        if (widget != nullptr && widget->window() == &window_) {
            // After the control has taken the input into the document.
            captionPending_ = true;
            QTimer::singleShot(0, this, [this] {
                captionPending_ = false;
                showCaption_();
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

std::string SavedTextOf(const std::function<bool(const std::string& path)>& save) {
    QTemporaryDir folder;
    if (!folder.isValid())
        return {};
    const std::string path = folder.filePath(QStringLiteral("saved")).toStdString();
    if (!save(path))
        return {};
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace toblins
