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
    : window(mainWindow),
      links(sessionLinks),
      history(linkHistory),
      modals(modalInteraction),
      undoAction(undo),
      redoAction(redo),
      save(std::move(saveSetting)) {
    links.addObserver(*this);
    connect(&undoAction, &QAction::triggered, this, &SettingDocument::undo);
    connect(&redoAction, &QAction::triggered, this, &SettingDocument::redo);
    showState();
}

SettingDocument::~SettingDocument() {
    links.removeObserver(*this);
}

void SettingDocument::started(const std::string&) {
    path_.clear();
    hasSetting_ = true;
    history.markSaved();
    showState();
}

void SettingDocument::opened(const std::string& gxsPath) {
    path_ = gxsPath;
    hasSetting_ = true;
    history.markSaved();
    showState();
}

void SettingDocument::saved(const std::string& gxsPath) {
    opened(gxsPath);
}

bool SettingDocument::isModified() const {
    return hasSetting_ && history.isModified();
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
    switch (modals.askSaveChanges(&window, text)) {
        case UnsavedAnswer::save:
            return save() && !isModified();
        case UnsavedAnswer::discard:
            return true;
        case UnsavedAnswer::cancel:
            break;
    }
    return false;
}

void SettingDocument::undo() {
    history.undo();
    showState();
}

void SettingDocument::redo() {
    history.redo();
    showState();
}

void SettingDocument::linksChanged(const LinkChange&) {
    showState();
}

void SettingDocument::showState() {
    const QString name = shownName();
    window.setWindowTitle(name.isEmpty() ? QStringLiteral("Gantrix")
                                         : name + (isModified() ? QStringLiteral("*") : QString()) +
                                               QStringLiteral(" - Gantrix"));
    // The Edit menu names the step it takes back: "Undo Invert of Head turn".
    const auto named = [](const char* command, const std::string& step) {
        return QString::fromLatin1(command) +
               QString::fromStdString(step.empty() ? std::string("Link") : step);
    };
    undoAction.setText(named("&Undo ", history.undoText()));
    redoAction.setText(named("&Redo ", history.redoText()));
    undoAction.setEnabled(history.canUndo());
    redoAction.setEnabled(history.canRedo());
}

}  // namespace gantrix
