#pragma once

#include "filemanager/common/editor_switch.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// Test failures print a QString as its text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// Helpers of the window tests: find controls by their object names inside one window, a small
// model text fixture, and an editor switch that records what the windows asked of it.
namespace toblins::testing {

// The control of that object name and type that belongs to `window` itself (not to a dialog
// owned by it). Fails the test and returns null when there is none.
// The window a control or menu entry belongs to (a menu's popup counts as part of its window).
inline QWidget* OwnerWindow(QObject* object) {
    for (QObject* o = object; o != nullptr; o = o->parent()) {
        if (o->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(o);
            if (widget->isWindow() && widget->windowType() != Qt::Popup) {
                return widget;
            }
        }
    }
    return nullptr;
}

template <typename T>
T* Control(QWidget* window, const char* name) {
    for (T* child : window->findChildren<T*>(QString::fromUtf8(name))) {
        if (OwnerWindow(child) == window) {
            return child;
        }
    }
    ADD_FAILURE() << "no control " << name << " in " << window->objectName().toStdString();
    return nullptr;
}

// A tiny model text file in the LithTech text form: animations idle, walk and wave; nodes root,
// Head and arm; then a later section whose quoted names are not nodes.
extern const char* const kPuppetModelLta;

// Records the requests of a window to show or open the other editors, and to exit.
class clsRecordingEditorSwitch : public clsEditorSwitch {
public:
    void ShowRGMEditor() override { calls.push_back("ShowRGMEditor"); }
    void ShowSSFEditor() override { calls.push_back("ShowSSFEditor"); }
    void ShowRGDEditor() override { calls.push_back("ShowRGDEditor"); }
    bool OpenRGM(const std::string& fileName) override {
        calls.push_back("OpenRGM " + fileName);
        return true;
    }
    bool OpenSSF(const std::string& fileName) override {
        calls.push_back("OpenSSF " + fileName);
        return true;
    }
    void ExitAll() override { calls.push_back("ExitAll"); }

    std::vector<std::string> calls;
};

}  // namespace toblins::testing
