#pragma once

#include <QObject>
#include <QTimer>

#include "controller/session/control_learner.h"

class QPushButton;

namespace gantrix {

class MainWindow;

// "Learn": with a part selected, waits for the next control that moves and links it to the part
// exactly as a click on its row would (the mapping editor's linkController: the same refusal, the
// same marks, through the links' command form). The button (checked while waiting) or its
// shortcut starts it; Escape, a second click or a click on a row of the list cancels. While
// waiting, the status line says what is awaited and keys reach no control of the window (the
// keyboard device reads the space bar from the key table, so the space bar must not also press the
// button).
//
// Works with and without a running session: without one, the input manager polls the devices
// only to listen, and stops again when learning ends. Window thread only.
class LearnController : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kShortcut = "Ctrl+L";
    static constexpr const char* kWaitingText =
        "Learning: move an axis, press a button or key, or send a MIDI message (Esc cancels)";
    static constexpr const char* kNoRowText = "Learning: that control has no row in the list";

    LearnController(MainWindow& window, QPushButton& button);
    ~LearnController() override;

    // Starts waiting for the selected part, or cancels when waiting already.
    void toggle();
    void cancel();
    bool waiting() const { return waiting_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Lets the kinds whose devices hide controls without a row show them while learning.
    void tellKindsLearning(bool learning);
    void start();
    void finish();  // ends waiting: removes the watch, ends listening, restores the status
    void check();   // the timer: takes what the learner found
    void updateButton();

    MainWindow& window_;
    QPushButton& button_;
    ControlLearner learner_;
    QTimer timer_;
    bool waiting_ = false;
    const void* part_ = nullptr;  // the part being linked (its tree entry)
};

}  // namespace gantrix
