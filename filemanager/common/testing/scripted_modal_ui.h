#pragma once

#include "filemanager/common/modal_ui.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

class QDialog;

namespace toblins::testing {

// One modal interaction a window asked for, with the texts it showed.
struct ModalRequest {
    enum class Kind { Message, OpenFile, SaveFile, AskText, Dialog, Question };
    Kind kind = Kind::Message;
    std::string text;              // message text, or prompt text
    std::string filter;            // file dialogs
    std::string initialName;       // file dialogs
    std::string defaultExtension;  // save dialog
    std::string preset;            // name prompt
    std::string dialogName;        // the dialog's object name
};

// Stands in for the user at every modal interaction: file dialogs and prompts take the answers
// queued by the test, dialogs run the queued script (which fills and clicks the real dialog's
// controls), and every request is recorded. A request without a queued answer fails the test.
class clsScriptedModalUi : public clsModalUi {
public:
    ~clsScriptedModalUi() override;

    // The next file dialog (open or save) returns this path; an empty text is a cancel.
    void AnswerFile(std::string path) { files_.push_back(std::move(path)); }
    // The next name prompt returns this answer (an empty text is what Cancel gives).
    void AnswerText(std::string answer) { texts_.push_back(std::move(answer)); }
    // The next dialog run calls this script with the dialog; it returns when the script does.
    void AnswerDialog(std::function<void(QDialog&)> script) {
        dialogs_.push_back(std::move(script));
    }

    // The next save-changes question gets this answer; unscripted questions are answered Discard
    // (and recorded, so a test can see that one was asked).
    void AnswerQuestion(eUnsavedAnswer answer) { answers_.push_back(answer); }

    void ShowMessage(QWidget* parent, const std::string& text) override;
    eUnsavedAnswer AskSaveChanges(QWidget* parent, const std::string& text) override;
    std::string OpenFileName(QWidget* parent, const std::string& filter,
                             const std::string& initialName) override;
    std::string SaveFileName(QWidget* parent, const std::string& filter,
                             const std::string& initialName,
                             const std::string& defaultExtension) override;
    std::string AskText(QWidget* parent, const std::string& prompt,
                        const std::string& preset) override;
    void RunDialog(QDialog& dialog) override;

    // Every request so far, in order.
    const std::vector<ModalRequest>& Requests() const { return requests_; }
    // The texts of the message boxes shown so far, in order.
    std::vector<std::string> Messages() const;
    // Forgets the recorded requests (queued answers stay).
    void ClearRequests() { requests_.clear(); }
    // True when every queued answer has been used.
    bool AllAnswersUsed() const {
        return files_.empty() && texts_.empty() && dialogs_.empty() && answers_.empty();
    }

private:
    std::vector<ModalRequest> requests_;
    std::deque<std::string> files_;
    std::deque<std::string> texts_;
    std::deque<std::function<void(QDialog&)>> dialogs_;
    std::deque<eUnsavedAnswer> answers_;
};

}  // namespace toblins::testing
