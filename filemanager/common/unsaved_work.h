#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "filemanager/common/saved_copy.h"

class QWidget;

namespace toblins {

class clsModalUi;

// Whether an editor window's document differs from its file, and the question before New, Open
// or closing would drop it. The document in memory is compared with its copy of the last save
// (see clsSavedCopy), so showing the caption anew after each key or mouse release in the window
// stays quick on the largest documents.
//
// Window thread only.
class clsUnsavedWork : public QObject {
public:
    // `saved`: the document against its file; `documentName`: the document's file name (empty
    // for a new one); `save`: the window's Save command; `showCaption`: shows the caption (which
    // asks IsModified()).
    clsUnsavedWork(QWidget& window, clsModalUi& ui, clsSavedState saved,
                   std::function<std::string()> documentName, std::function<void()> save,
                   std::function<void()> showCaption);

    // The document of the moment is the one in its file (after New, Open and Save).
    void MarkSaved();
    bool IsModified() const;
    // True when nothing would be lost, when the user discards the changes, or saves them and the
    // save happened; false when the user cancels. `action` names what is about to happen.
    bool MayDropChanges(const std::string& action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    clsModalUi& ui_;
    clsSavedState saved_;
    std::function<std::string()> documentName_;
    std::function<void()> save_;
    std::function<void()> showCaption_;
    bool captionPending_ = false;
};

// The question before unsaved changes go: "a.rgm has changed since it was saved. Save it before
// closing?" (`action` is "closing"); a document without a file name is "The document".
std::string SaveChangesQuestion(const std::string& documentName, const std::string& action);

// The caption with the unsaved mark.
inline constexpr const char* kUnsavedMark = "*";

}  // namespace toblins
