#pragma once

#include <QObject>
#include <functional>

namespace gantrix {

// While a session runs, the keyboard belongs to the performer. The keyboard device reads every key
// from the X server's key table whatever window has the focus, so a key pressed for the show must
// not also press the focused button, dismiss a box, pick a server or move a list.
//
// Installed on the application, this filter consumes every key press and release while
// `sessionRunning` says so, with two exceptions that cannot operate a control: the modifier keys
// on their own, and typing into an editable text field (Return, Enter and Escape are consumed
// there too, as they would accept or close its dialog). A key a link reads is consumed always,
// modifier or typing alike: the performer presses it for the show. Menu shortcuts such as Alt+F are
// matched before any key event is delivered and keep working; mouse input is never touched.
//
// Window thread only.
class PerformerKeyGuard : public QObject {
public:
    // Whether the key of an X key code (a key event's native scan code) is linked.
    using Linked = std::function<bool(quint32 xKeyCode)>;

    PerformerKeyGuard(std::function<bool()> sessionRunning, QObject* parent,
                      Linked linked = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool()> sessionRunning_;
    Linked linked_;
};

}  // namespace gantrix
