#pragma once

#include "filemanager/common/modal_ui.h"

#include <functional>
#include <memory>
#include <string>

class QLineEdit;
class QWidget;

// The file commands that the three editor windows share: the File menu's Open and Save, for which
// each window names its own kind of document (dialog filter, default extension and message texts)
// and keeps its own document, and the "..." buttons that fill a box with a chosen file.
namespace toblins {

// How an editor window speaks of its kind of document in file dialogs and messages.
struct clsDocumentFileTexts {
    // The file dialogs' filter, "description|pattern" ("Stage Scene Files (*.ssf)|*.ssf").
    const char* filter;
    // Added by the save dialog to a typed name without extension (".ssf").
    const char* extension;
    // The message of a file that cannot be read; the file's path follows it.
    const char* openFailed;
    // The message of a failed save.
    const char* saveFailed;
};

// A new document of type Document read from `path`; null, after the user was shown
// texts.openFailed followed by the path, when it cannot be read.
template <typename Document>
std::unique_ptr<Document> LoadDocumentOrTell(clsModalUi& ui, QWidget* parent,
                                             const clsDocumentFileTexts& texts,
                                             const std::string& path) {
    auto doc = std::make_unique<Document>();
    if (!doc->Load(path)) {
        ui.ShowMessage(parent, texts.openFailed + path);
        return nullptr;
    }
    return doc;
}

// The Open command: asks for a file of the kind; once one is chosen, its folder becomes the base
// folder (when none is set yet) and the last document folder, and `open` is called with the chosen
// file's name. A cancelled dialog does nothing.
void OpenChosenDocument(clsModalUi& ui, QWidget* parent, const clsDocumentFileTexts& texts,
                        const std::function<void(const std::string& fileName)>& open);

// The Save command: asks for the path to save under, offering `fileName` in `folder` (the open
// document's folder; for a new document, empty, the last document folder), and calls `save` with
// it. When `save` succeeds, the chosen file's folder and name become `folder` and `fileName` (and
// the last document folder) and the result is true; a failed save is reported to the user with
// texts.saveFailed, followed by why when the path is the reason ("Cannot save RGM file:
// /show/a.rgm is a loop of symbolic links"), and leaves both as they were. A cancelled dialog does
// nothing and gives false.
bool SaveUnderChosenName(clsModalUi& ui, QWidget* parent, const clsDocumentFileTexts& texts,
                         std::string& folder, std::string& fileName,
                         const std::function<bool(const std::string& path)>& save);

// The folder of the document last opened or saved in any editor (ending in a separator), where a
// new document's save dialog starts; empty before the first.
const std::string& LastDocumentFolder();
// Forgets it, as at the start of a run (for tests).
void ForgetLastDocumentFolder();

// The "..." command of a main-world box: asks for a LithTech world file and, once one is chosen,
// shows it in `box` as ..\rez\worlds\ and the file's name without its four-character
// extension.
void ChooseWorldInto(clsModalUi& ui, QWidget* parent, QLineEdit* box);

// The "..." command of a box that names a file of another editor: asks for a file of `filter`
// and, once one is chosen, makes its folder the base folder (when none is set yet) and shows it in
// `box` as ..\rez\ and the file's name.
void ChooseRezFileInto(clsModalUi& ui, QWidget* parent, const char* filter, QLineEdit* box);

}  // namespace toblins
