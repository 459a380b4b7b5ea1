#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>

#include "controller/session/links.h"

class QAction;
class QWidget;

namespace gantrix {

class LinkHistory;
class ModalInteraction;

// The setting open in the main window as a document: its file, whether its links differ from
// that file, the window title that shows both ("show.gxs* - Gantrix") and the Undo and Redo
// commands of its links. Before New, Open or closing would drop changed links it asks to save,
// discard or cancel.
//
// Window thread only.
class SettingDocument : public QObject, public LinksObserver {
    Q_OBJECT
public:
    // `save` saves the setting as the Save command does and tells whether it was written.
    SettingDocument(QWidget& window, Links& links, LinkHistory& history, ModalInteraction& modals,
                    QAction& undo, QAction& redo, std::function<bool()> save);
    ~SettingDocument() override;

    // A setting was started from a scene (not saved anywhere yet), opened from a file or saved to
    // one; each makes the links of the moment the unchanged ones.
    void started(const std::string& scenePath);
    void opened(const std::string& gxsPath);
    void saved(const std::string& gxsPath);

    // The setting's file; empty while it has none.
    const std::string& path() const { return path_; }
    bool isModified() const;
    // The name shown in the title: the file's name, "Untitled" for a setting with no file yet,
    // empty before any setting.
    QString shownName() const;

    // Whether work that is not saved may go: true when nothing would be lost, when the user chose
    // to discard it, or chose to save and it was saved; false when the user cancelled (or the save
    // did not happen). `action` says what is about to happen ("opening another setting").
    bool mayDropChanges(const QString& action);

    void undo();
    void redo();

    void linksChanged(const LinkChange& change) override;

private:
    void showState();

    QWidget& window_;
    Links& links_;
    LinkHistory& history_;
    ModalInteraction& modals_;
    QAction& undoAction_;
    QAction& redoAction_;
    std::function<bool()> save_;
    std::string path_;
    bool hasSetting_ = false;
};

}  // namespace gantrix
