#pragma once

// Helpers of the window tests: a scripted stand-in for the modal interactions, temporary show
// folders and a text picture of the part tree.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QString>
#include <QTreeWidget>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "controller/app/modal_interaction.h"
#include "tools/testing/temp_folder.h"

namespace gantrix::testing {

// Lets the window's events run until `done` holds, for at most five seconds; whether it holds.
inline bool waitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// The window's control named `name` (its object name); the test stops when there is none.
template <typename T>
T& named(const QObject& window, const QString& name) {
    T* found = window.findChild<T*>(name);
    if (found == nullptr) {
        ADD_FAILURE() << "no control named " << name.toStdString();
        std::abort();
    }
    return *found;
}

// The window's menu command named `name`.
inline QAction* namedAction(const QObject& window, const QString& name) {
    return &named<QAction>(window, name);
}

// Answers every modal interaction from a script and records what was shown.
class ScriptedInteraction : public ModalInteraction {
public:
    using DialogScript = std::function<int(QDialog&)>;

    void informationBox(QWidget*, const QString& text) override {
        boxes.push_back(text);
        if (whileBoxShows)
            whileBoxShows(text);
    }
    void okBox(QWidget*, const QString& text) override { boxes.push_back(text); }
    std::optional<QString> openFileName(QWidget*, const FileDialogRequest& request) override {
        fileRequests.push_back(request.title);
        return nextFile();
    }
    std::optional<QString> saveFileName(QWidget*, const FileDialogRequest& request) override {
        fileRequests.push_back(request.title);
        fileFolders.push_back(request.folder);
        return nextFile();
    }
    int runDialog(QDialog& dialog) override {
        ++dialogsRun;
        if (dialogScripts.empty()) {
            ADD_FAILURE() << "a dialog was run that the test did not expect";
            return QDialog::Rejected;
        }
        DialogScript script = std::move(dialogScripts.front());
        dialogScripts.pop_front();
        return script(dialog);
    }

    UnsavedAnswer askSaveChanges(QWidget*, const QString& text) override {
        questions.push_back(text);
        if (saveAnswers.empty())
            return UnsavedAnswer::discard;
        const UnsavedAnswer answer = saveAnswers.front();
        saveAnswers.pop_front();
        return answer;
    }
    bool askYesNo(QWidget*, const QString& text) override {
        questions.push_back(text);
        if (yesNoAnswers.empty())
            return true;
        const bool answer = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return answer;
    }

    // Texts of every question asked (save changes, yes or no), in order; unscripted questions are
    // answered "discard" and "yes".
    std::vector<QString> questions;
    std::deque<UnsavedAnswer> saveAnswers;
    std::deque<bool> yesNoAnswers;
    // Texts of every box shown, in order.
    std::vector<QString> boxes;
    // Called while an information box is shown (before it is dismissed), to look at the window.
    std::function<void(const QString&)> whileBoxShows;
    std::vector<QString> fileRequests;
    std::vector<QString> fileFolders;  // where each save dialog would have started
    std::deque<QString> fileAnswers;   // an empty text answers "cancelled"
    std::deque<DialogScript> dialogScripts;
    int dialogsRun = 0;

private:
    std::optional<QString> nextFile() {
        if (fileAnswers.empty())
            return std::nullopt;
        const QString answer = fileAnswers.front();
        fileAnswers.pop_front();
        if (answer.isEmpty())
            return std::nullopt;
        return answer;
    }
};

// A folder of its own for one test, removed afterwards.
using TempFolder = test_services::TempFolder;

// A configuration folder of its own ($XDG_CONFIG_HOME) while it lives, so that what one test
// remembers (servers) is not offered to the next; the folder before is restored afterwards.
class PrivateConfig {
public:
    PrivateConfig() : folder_("config") {
        if (const char* before = getenv("XDG_CONFIG_HOME"))
            previous_ = before;
        setenv("XDG_CONFIG_HOME", folder_.path().c_str(), 1);
    }
    ~PrivateConfig() {
        if (previous_)
            setenv("XDG_CONFIG_HOME", previous_->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    PrivateConfig(const PrivateConfig&) = delete;
    PrivateConfig& operator=(const PrivateConfig&) = delete;

    const std::string& path() const { return folder_.path(); }

private:
    TempFolder folder_;
    std::optional<std::string> previous_;
};

// The tree as text: "text{child,child}" for every entry, top-level entries joined by " | ".
inline std::string itemText(const QTreeWidgetItem* item) {
    std::string text = item->text(0).toStdString();
    if (item->childCount() == 0)
        return text;
    text += "{";
    for (int i = 0; i < item->childCount(); ++i) {
        if (i > 0)
            text += ",";
        text += itemText(item->child(i));
    }
    return text + "}";
}

inline std::string treeText(const QTreeWidget& tree) {
    std::string text;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        if (i > 0)
            text += " | ";
        text += itemText(tree.topLevelItem(i));
    }
    return text;
}

}  // namespace gantrix::testing
