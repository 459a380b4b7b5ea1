#pragma once

#include <QObject>
#include <QTimer>

class QAction;

namespace gantrix {

class MainWindow;

// "Test controllers": checks a rig before the show without a session. While on, the input
// manager polls the devices only to listen (no sink opens, nothing is traced or sent, the devices
// write no session lines), every controller row shows its live reading and a control that moves
// brings its row into view (the list cannot be scrolled while no part is selected). Learning works
// meanwhile: each asks for the polling for itself. Starting a session ends the mode (the session
// shows the readings from then on); opening a setting, which stops all polling, is followed by
// polling the new setting's devices. Window thread only.
class TestControllersMode : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kShortcut = "Ctrl+T";
    static constexpr const char* kOnText =
        "Testing controllers: move a control to see its reading in the list";
    static constexpr const char* kNoRowsText =
        "Testing controllers needs a setting: open one or start a new one first";
    static constexpr const char* kSessionText =
        "A session is running: the list shows its controllers' readings";

    // Follows the checkable `action` (the Session menu's "Test controllers").
    TestControllersMode(MainWindow& window, QAction& action);
    ~TestControllersMode() override;

    bool on() const { return on_; }
    void setOn(bool on);

private:
    void check();  // while on: a session started, or the polling was stopped by a new setting
    void showChecked();

    MainWindow& window_;
    QAction& action_;
    QTimer timer_;
    bool on_ = false;
};

}  // namespace gantrix
