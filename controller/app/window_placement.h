#pragma once

#include <QString>

class QWidget;

namespace gantrix {

// The main window's size and place on the screen, kept between runs in "gantrix/window.conf" of
// the user's configuration folder ($XDG_CONFIG_HOME, else ~/.config), so the window opens where
// the puppeteer left it. A file that cannot be read or written loses only the memory. Window
// thread only.
class WindowPlacement {
public:
    // The file in the configuration folder of the moment.
    WindowPlacement();
    explicit WindowPlacement(QString file) : file_(std::move(file)) {}

    // Gives the window the size and place it had when it was saved; false when none is kept
    // (the window keeps its own).
    bool restore(QWidget& window) const;
    void save(const QWidget& window) const;

    const QString& file() const { return file_; }

private:
    QString file_;
};

}  // namespace gantrix
