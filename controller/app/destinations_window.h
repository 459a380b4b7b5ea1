#pragma once

#include <QWidget>

class QPushButton;
class QTreeWidget;

namespace gantrix {

class Session;
class SessionControls;

// The "Destinations" window: every server the session sends to (name, host, port, kind), while a
// session runs and between sessions, and "Remove" to take the selected one out; it gets no
// further packet. Opened from the Session menu; window thread only.
class DestinationsWindow : public QWidget {
    Q_OBJECT
public:
    DestinationsWindow(Session& session, SessionControls& controls, QWidget* parent);

    QTreeWidget& list() { return *list_; }
    QPushButton& removeButton() { return *remove_; }

    // Shows the session's destinations of the moment.
    void refresh();
    // Takes the selected destination out of the session.
    void removeSelected();

private:
    Session& session;
    SessionControls& controls;
    QTreeWidget* list_ = nullptr;
    QPushButton* remove_ = nullptr;
};

}  // namespace gantrix
