#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

// Helpers of the window tests: find controls by their object names inside one window, and write
// small fixture files.
namespace toblins::testing {

// The control of that object name and type that belongs to `window` itself (not to a dialog
// owned by it). Fails the test and returns null when there is none.
template <typename T>
T* Control(QWidget* window, const char* name)
{
    for (T* child : window->findChildren<T*>(QString::fromUtf8(name))) {
        if (child->window() == window) {
            return child;
        }
    }
    ADD_FAILURE() << "no control " << name << " in " << window->objectName().toStdString();
    return nullptr;
}

// Writes `text` to `path`, replacing any file there.
void WriteTextFile(const std::string& path, const std::string& text);

// Reads a whole file; empty when it cannot be read.
std::string ReadTextFile(const std::string& path);

// A tiny model text file in the LithTech text form: animations idle, walk and wave; nodes root,
// Head and arm; then a later section whose quoted names are not nodes.
extern const char* const kPuppetModelLta;

}  // namespace toblins::testing
