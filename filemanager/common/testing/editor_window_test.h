#pragma once

#include "filemanager/common/document_commands.h"
#include "filemanager/common/paths.h"
#include "filemanager/common/temp_folder_for_tests.h"
#include "filemanager/common/testing/scripted_modal_ui.h"
#include "filemanager/common/testing/window_test_support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTest>

#include <memory>
#include <string>

namespace toblins::testing {

// The set-up shared by the tests of one editor window: a fresh folder, no base folder and no last
// document folder, the
// scripted stand-in for the window's dialogs (every queued answer must be used by the end of the
// test), an editor switch that records what the window asks of the other editors, and the window
// itself, shown offscreen. `openAction` and `saveAction` are the object names of the window's
// File > Open and File > Save entries.
template <typename Window>
class EditorWindowTest : public ::testing::Test {
protected:
    EditorWindowTest(const char* openAction, const char* saveAction)
        : openAction_(openAction), saveAction_(saveAction) {}

    void SetUp() override {
        ClearBaseFolder();
        ForgetLastDocumentFolder();
        window = std::make_unique<Window>(ui, editors);
        window->show();
    }

    void TearDown() override { EXPECT_TRUE(ui.AllAnswersUsed()); }

    // The window's control of that object name and type (the test fails when there is none).
    template <typename T>
    T* Find(const char* name) {
        return Control<T>(window.get(), name);
    }

    void Trigger(const char* action) { Find<QAction>(action)->trigger(); }
    void Click(const char* button) { Find<QPushButton>(button)->click(); }
    // Replaces the box's text by typing `text` into it, key by key.
    void Type(const char* box, const QString& text) {
        Find<QLineEdit>(box)->clear();
        QTest::keyClicks(Find<QLineEdit>(box), text);
    }

    // Saves the window's document through File > Save, answering the dialog with `path`.
    void SaveAs(const std::string& path) {
        ui.AnswerFile(path);
        Trigger(saveAction_);
    }

    // Opens `path` through File > Open.
    void Open(const std::string& path) {
        ui.AnswerFile(path);
        Trigger(openAction_);
    }

    TempFolder folder;
    clsScriptedModalUi ui;
    clsRecordingEditorSwitch editors;
    std::unique_ptr<Window> window;

private:
    const char* openAction_;
    const char* saveAction_;
};

}  // namespace toblins::testing
