/*
 * Keeps the window title and the Undo and Redo actions in step with the setting's file and its
 * link history. A start, open, save, undo, redo or observed link change ends in showState, which
 * works everything out again from the current state. Whether the links differ from the file is not
 * stored here but asked of the history, which compares with the point last marked saved.
 */
#include "controller/app/setting_document.h"

#include <QAction>
#include <QFileInfo>
#include <QWidget>

#include "controller/app/modal_interaction.h"
#include "controller/session/link_history.h"

namespace gantrix {

SettingDocument::SettingDocument(QWidget& mainWindow, Links& sessionLinks, LinkHistory& linkHistory,
                                 ModalInteraction& modalInteraction, QAction& undo, QAction& redo,
                                 std::function<bool()> saveSetting)
    : window_(mainWindow),
      links_(sessionLinks),
      history_(linkHistory),
      modals_(modalInteraction),
      undoAction_(undo),
      redoAction_(redo),
      save_(std::move(saveSetting)) {
    // The destructor unregisters through the same reference, so the links must outlive this
    // object.
    links_.addObserver(*this);
    connect(&undoAction_, &QAction::triggered, this, &SettingDocument::undo);
    connect(&redoAction_, &QAction::triggered, this, &SettingDocument::redo);
    showState();
}

SettingDocument::~SettingDocument() {
    links_.removeObserver(*this);
}

void SettingDocument::started(const std::string&) {
    path_.clear();
    hasSetting_ = true;
    // Comes before showState, which asks the history whether to put the star in the title.
    history_.markSaved();
    showState();
}

void SettingDocument::opened(const std::string& gxsPath) {
    path_ = gxsPath;
    hasSetting_ = true;
    history_.markSaved();
    showState();
}

void SettingDocument::saved(const std::string& gxsPath) {
    // After a save under a new name, path_ must follow to the new file, just as when opening it.
    opened(gxsPath);
}

bool SettingDocument::isModified() const {
    return hasSetting_ && history_.isModified();
}

QString SettingDocument::shownName() const {
    if (!hasSetting_)
        return {};
    if (path_.empty())
        return QStringLiteral("Untitled");
    return QFileInfo(QString::fromStdString(path_)).fileName();
}

bool SettingDocument::mayDropChanges(const QString& action) {
    if (!isModified())
        return true;
    const QString text = QStringLiteral(
                             "The links of %1 have changed since it was saved.\n"
                             "Save them before %2?")
                             .arg(shownName(), action);
    switch (modals_.askSaveChanges(&window_, text)) {
        case UnsavedAnswer::save:
            // A save reported as written is not enough: the links must also count as unchanged
            // afterwards, which they do once saved has marked the history.
            return save_() && !isModified();
        case UnsavedAnswer::discard:
            return true;
        case UnsavedAnswer::cancel:
            break;
    }
    return false;
}

void SettingDocument::undo() {
    history_.undo();
    showState();
}

void SettingDocument::redo() {
    history_.redo();
    showState();
}

void SettingDocument::linksChanged(const LinkChange&) {
    showState();
}

void SettingDocument::showState() {
    const QString name = shownName();
    window_.setWindowTitle(name.isEmpty()
                               ? QStringLiteral("Gantrix")
                               : name + (isModified() ? QStringLiteral("*") : QString()) +
                                     QStringLiteral(" - Gantrix"));
    // The Edit menu names the step it takes back: "Undo Invert of Head turn".
    const auto named = [](const char* command, const std::string& step) {
        // A step without a name reads as a link, giving "&Undo Link"; the ampersand marks the
        // menu's shortcut letter.
        return QString::fromLatin1(command) +
               QString::fromStdString(step.empty() ? std::string("Link") : step);
    };
    undoAction_.setText(named("&Undo ", history_.undoText()));
    redoAction_.setText(named("&Redo ", history_.redoText()));
    undoAction_.setEnabled(history_.canUndo());
    redoAction_.setEnabled(history_.canRedo());
}

}  // namespace gantrix
