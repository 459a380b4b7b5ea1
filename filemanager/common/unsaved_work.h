#pragma once

#include <QObject>
#include <functional>
#include <string>

class QWidget;

namespace toblins {

class clsModalUi;

// Whether an editor window's document differs from its file, and the question before New, Open
// or closing would drop it. The document is compared by what its Save would write, so every
// change counts, whichever control made it, and a change taken back by hand counts as none.
// After each key or mouse release in the window the caption is shown anew.
//
// Window thread only.
class clsUnsavedWork : public QObject {
public:
    // `savedForm`: the text the document would be saved as (empty for no document); `save`: the
    // window's Save command; `showCaption`: shows the caption (which asks IsModified()).
    clsUnsavedWork(QWidget& window, clsModalUi& ui, std::function<std::string()> savedForm,
                   std::function<void()> save, std::function<void()> showCaption);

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
    std::function<std::string()> savedForm_;
    std::function<void()> save_;
    std::function<void()> showCaption_;
    std::string saved_;
    bool captionPending_ = false;
};

// What `document.Save` writes, read back from a private temporary file; empty for no document or
// a failed save.
std::string SavedTextOf(const std::function<bool(const std::string& path)>& save);

// The caption with the unsaved mark.
inline constexpr const char* kUnsavedMark = "*";

}  // namespace toblins
