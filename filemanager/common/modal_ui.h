#pragma once

#include <string>

class QDialog;
class QWidget;

namespace toblins {

// The answers to "the document has unsaved changes".
enum class eUnsavedAnswer { Save, Discard, Cancel };

// Every modal interaction of the file manager's windows goes through this one interface: message
// boxes, open and save file dialogs, name prompts and the window's own modal dialogs (the New
// dialog of the RGM editor). The program uses clsQtModalUi; tests hand the windows a scripted
// stand-in that answers in their place and keeps the texts that were shown.
class clsModalUi {
public:
    virtual ~clsModalUi() = default;

    // A message box with an OK button only, titled with the file manager's title.
    virtual void ShowMessage(QWidget* parent, const std::string& text) = 0;

    // Open-file dialog. `filter` has the form description "|" pattern ("Toblin Master Files
    // (*.rgm)|*.rgm"). Returns the chosen full path, or an empty text when the user cancelled.
    virtual std::string OpenFileName(QWidget* parent, const std::string& filter,
                                     const std::string& initialName) = 0;

    // Save-file dialog; `defaultExtension` (".rgm") is added to a typed name without extension.
    // An `initialName` with a folder ("/shows/a.rgm") starts the dialog in that folder.
    // Returns the chosen full path, or an empty text when the user cancelled.
    virtual std::string SaveFileName(QWidget* parent, const std::string& filter,
                                     const std::string& initialName,
                                     const std::string& defaultExtension) = 0;

    // A name prompt with OK and Cancel. Returns the answer; Cancel gives an empty text.
    virtual std::string AskText(QWidget* parent, const std::string& prompt,
                                const std::string& preset) = 0;

    // Runs one of the windows' own dialogs modally until it is hidden or closed.
    virtual void RunDialog(QDialog& dialog) = 0;

    // A question with Save, Discard and Cancel (Cancel when the box is closed).
    virtual eUnsavedAnswer AskSaveChanges(QWidget* parent, const std::string& text) = 0;
};

// The title of every message box and prompt of the file manager.
inline constexpr const char* kFileManagerTitle = "ToblinsFileManager";

// The real dialogs of the window toolkit.
class clsQtModalUi : public clsModalUi {
public:
    void ShowMessage(QWidget* parent, const std::string& text) override;
    std::string OpenFileName(QWidget* parent, const std::string& filter,
                             const std::string& initialName) override;
    std::string SaveFileName(QWidget* parent, const std::string& filter,
                             const std::string& initialName,
                             const std::string& defaultExtension) override;
    std::string AskText(QWidget* parent, const std::string& prompt,
                        const std::string& preset) override;
    void RunDialog(QDialog& dialog) override;
    eUnsavedAnswer AskSaveChanges(QWidget* parent, const std::string& text) override;
};

// The filter of a toolkit file dialog made from the "description|pattern[|description|pattern]"
// form: one "description (pattern)" line per pair, the description kept as it stands when it
// already names its pattern in brackets.
std::string ToolkitFileFilter(const std::string& filter);

}  // namespace toblins
