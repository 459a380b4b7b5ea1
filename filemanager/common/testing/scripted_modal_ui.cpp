/*
 * Answers a window's modal calls from queues filled by the test. Each call first records a
 * ModalRequest, so even an unexpected one can be inspected, and then, except for a message, takes
 * the front of the queue for its kind. Open and save dialogs draw on the same queue, so their
 * answers must be queued in the order the window asks for them.
 */
#include "filemanager/common/testing/scripted_modal_ui.h"

#include <gtest/gtest.h>

#include <QDialog>

namespace toblins::testing {

clsScriptedModalUi::~clsScriptedModalUi() = default;

eUnsavedAnswer clsScriptedModalUi::AskSaveChanges(QWidget*, const std::string& text) {
    ModalRequest request;
    request.kind = ModalRequest::Kind::Question;
    request.text = text;
    requests_.push_back(request);
    // Discard makes MayDropChanges return true without saving, so a test that does not script the
    // question goes on without a file dialog.
    if (answers_.empty())
        return eUnsavedAnswer::Discard;
    const eUnsavedAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
}

void clsScriptedModalUi::ShowMessage(QWidget*, const std::string& text) {
    ModalRequest request;
    request.kind = ModalRequest::Kind::Message;
    request.text = text;
    requests_.push_back(request);
}

std::string clsScriptedModalUi::OpenFileName(QWidget*, const std::string& filter,
                                             const std::string& initialName) {
    ModalRequest request;
    request.kind = ModalRequest::Kind::OpenFile;
    request.filter = filter;
    request.initialName = initialName;
    requests_.push_back(request);
    // ADD_FAILURE marks the test as failed but does not stop it, so the window still needs a
    // result: the empty text, the same as a cancel.
    if (files_.empty()) {
        ADD_FAILURE() << "unexpected open-file dialog, filter " << filter;
        return {};
    }
    std::string answer = files_.front();
    files_.pop_front();
    return answer;
}

std::string clsScriptedModalUi::SaveFileName(QWidget*, const std::string& filter,
                                             const std::string& initialName,
                                             const std::string& defaultExtension) {
    // The default extension is only recorded; the queued path goes back as it is, with nothing
    // appended.
    ModalRequest request;
    request.kind = ModalRequest::Kind::SaveFile;
    request.filter = filter;
    request.initialName = initialName;
    request.defaultExtension = defaultExtension;
    requests_.push_back(request);
    if (files_.empty()) {
        ADD_FAILURE() << "unexpected save-file dialog, filter " << filter;
        return {};
    }
    std::string answer = files_.front();
    files_.pop_front();
    return answer;
}

std::string clsScriptedModalUi::AskText(QWidget*, const std::string& prompt,
                                        const std::string& preset) {
    ModalRequest request;
    request.kind = ModalRequest::Kind::AskText;
    request.text = prompt;
    request.preset = preset;
    requests_.push_back(request);
    if (texts_.empty()) {
        ADD_FAILURE() << "unexpected prompt \"" << prompt << "\"";
        return {};
    }
    std::string answer = texts_.front();
    texts_.pop_front();
    return answer;
}

void clsScriptedModalUi::RunDialog(QDialog& dialog) {
    ModalRequest request;
    request.kind = ModalRequest::Kind::Dialog;
    request.dialogName = dialog.objectName().toStdString();
    request.text = dialog.windowTitle().toStdString();
    requests_.push_back(request);
    if (dialogs_.empty()) {
        ADD_FAILURE() << "unexpected dialog " << request.dialogName;
        return;
    }
    // Taken off the queue before it runs, so that a script whose clicks open a second dialog finds
    // that dialog's script at the front and not itself again.
    auto script = std::move(dialogs_.front());
    dialogs_.pop_front();
    // Shown as the real modal run shows it; the script then acts on its controls.
    dialog.show();
    script(dialog);
    // accept() and reject() both hide a dialog, so one that is still visible has had neither.
    if (dialog.isVisible()) {
        // The script left the dialog open: the user closes it with its close box.
        dialog.reject();
    }
}

std::vector<std::string> clsScriptedModalUi::Messages() const {
    std::vector<std::string> messages;
    for (const ModalRequest& request : requests_) {
        // Prompts, questions and dialog titles are stored in `text` too, so the kind has to be
        // checked.
        if (request.kind == ModalRequest::Kind::Message) {
            messages.push_back(request.text);
        }
    }
    return messages;
}

}  // namespace toblins::testing
