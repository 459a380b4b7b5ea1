#pragma once

#include <QTimer>
#include <QWidget>

class QPushButton;
class QTreeWidget;

namespace gantrix {

class Session;
class SessionControls;

// The "Destinations" window: every server the session sends to (name, host, port, the protocol
// in the new-server dialog's words), the packets each has been sent and its last failure with
// the time it was met (a refusing port, a name that does not resolve), while a session runs and
// between sessions; "Remove" takes the selected one out, and it gets no further packet. Opened
// from the Session menu over the main window; window thread only.
class DestinationsWindow : public QWidget {
    Q_OBJECT
public:
    // How often the packet counts and failures are read while the window is open.
    static constexpr int kRefreshMs = 500;

    DestinationsWindow(Session& session, SessionControls& controls, QWidget* parent);

    QTreeWidget& list() { return *list_; }
    QPushButton& removeButton() { return *remove_; }

    // Shows the window centred over `main` (where the user looks) the first time, then where
    // the user left it, and brings it to the front.
    void showOver(QWidget& main);
    // Shows the session's destinations of the moment with their counts and failures.
    void refresh();
    // Takes the selected destination out of the session.
    void removeSelected();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Session& session_;
    SessionControls& controls_;
    QTreeWidget* list_ = nullptr;
    QPushButton* remove_ = nullptr;
    QTimer timer_;
    bool placed_ = false;  // put over the main window once; afterwards where the user moved it
};

}  // namespace gantrix
