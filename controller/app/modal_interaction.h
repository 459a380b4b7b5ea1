#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

class QDialog;
class QWidget;

namespace gantrix {

// What an open or save dialog asks for.
struct FileDialogRequest {
    static constexpr int kMaxFileName = 499;

    QString title;
    std::vector<std::pair<QString, QString>>
        filters;               // (description, pattern); the first is selected
    QString defaultExtension;  // added when the name typed has none
    QString folder = {};       // where the dialog starts; empty: the toolkit's choice
};

// The answers to "the links have unsaved changes": save them first, go on without them, or stay.
enum class UnsavedAnswer { save, discard, cancel };

// Every modal interaction of the controller goes through this one interface: the boxes it shows,
// the file dialogs and the dialogs of its own that it runs modally. The program uses the toolkit's
// boxes; tests put a scripted stand-in in its place that answers and records what was shown.
class ModalInteraction {
public:
    virtual ~ModalInteraction() = default;

    // An information box with an OK button; returns when it is dismissed.
    virtual void informationBox(QWidget* parent, const QString& text) = 0;
    // A box with an OK button and no icon; returns when it is dismissed.
    virtual void okBox(QWidget* parent, const QString& text) = 0;
    // The full path of an existing file the user chose, or nothing when cancelled.
    virtual std::optional<QString> openFileName(QWidget* parent,
                                                const FileDialogRequest& request) = 0;
    // The full path the user chose to save to, or nothing when cancelled.
    virtual std::optional<QString> saveFileName(QWidget* parent,
                                                const FileDialogRequest& request) = 0;
    // Runs one of the controller's own dialogs modally and returns the code it ended with.
    virtual int runDialog(QDialog& dialog) = 0;
    // A question with Save, Discard and Cancel buttons (Cancel when the box is closed).
    virtual UnsavedAnswer askSaveChanges(QWidget* parent, const QString& text) = 0;
    // A question with Yes and No buttons (No when the box is closed); true for Yes.
    virtual bool askYesNo(QWidget* parent, const QString& text) = 0;
};

// The real boxes and dialogs of the window toolkit.
class ToolkitInteraction : public ModalInteraction {
public:
    void informationBox(QWidget* parent, const QString& text) override;
    void okBox(QWidget* parent, const QString& text) override;
    std::optional<QString> openFileName(QWidget* parent, const FileDialogRequest& request) override;
    std::optional<QString> saveFileName(QWidget* parent, const FileDialogRequest& request) override;
    int runDialog(QDialog& dialog) override;
    UnsavedAnswer askSaveChanges(QWidget* parent, const QString& text) override;
    bool askYesNo(QWidget* parent, const QString& text) override;
};

// The title of the controller's message boxes.
inline constexpr const char* kBoxTitle = "Gantrix";

}  // namespace gantrix
