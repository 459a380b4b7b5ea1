#pragma once

#include <QObject>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "controller/app/remembered_servers.h"
#include "controller/app/server_list.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace gantrix {

class ModalInteraction;
class Session;

// The "Session Controls" area: the server box (1035) with the server list behind it, the
// "Start Puppeteering" / "Stop Puppeteering" button (1027) and the session texts in the status
// line (1022). Choosing a server adds it to the session's destinations; the button starts and
// stops the session. Window thread only.
class SessionControls : public QObject {
    Q_OBJECT
public:
    // The controls belong to the main window, the destinations to the session.
    SessionControls(QComboBox& serverBox, QPushButton& sessionButton, QLineEdit& statusLine,
                    Session& session, ModalInteraction& modals, QWidget* dialogParent);
    ~SessionControls() override;

    // Fills the box anew for a scene: "Other...", "This Computer", the scene's server (unless
    // `offerSceneServer` is false: its port was refused), then the remembered servers (added with
    // "Other..." in earlier runs, and the one chosen last) that are not there yet. The server
    // chosen last (in this or an earlier run) is selected and chosen again; without one no row is
    // selected. Servers chosen before stay destinations.
    void refillServers(const std::string& nickname, const std::string& address, uint16_t port,
                       bool offerSceneServer = true);

    // Ends a running session as the Stop button does; nothing when idle.
    void stopSession();

    bool serverChosen() const { return serverChosen_; }
    bool sessionRunning() const { return sessionRunning_; }
    const ServerList& servers() const { return servers_; }
    // The destination servers chosen so far, as (host, port), in the order they were chosen.
    std::vector<std::pair<std::string, uint16_t>> registeredSinks() const;
    // The name the box shows for a server ("This Computer", a scene's or the user's nickname);
    // empty for one the box does not list.
    std::string nameOf(const std::string& host, uint16_t port) const;
    // Takes a destination out of the session (also while it runs): it gets no further packet.
    bool removeDestination(const std::string& host, uint16_t port);

    RememberedServers& remembered() { return remembered_; }

signals:
    // A destination was added or removed.
    void destinationsChanged();
    // The session started or stopped (the button's text changed).
    void sessionStateChanged();

public slots:
    // The box's selection changed to `row` (a choice of the user).
    void chooseServer(int row);
    // The Start/Stop button was clicked.
    void toggleSession();

private:
    // Makes the server a destination of the session (once per host and port) in its protocol.
    void registerSink(const std::string& host, uint16_t port, const std::string& kind);

    QComboBox& serverBox_;
    QPushButton& sessionButton_;
    QLineEdit& statusLine_;
    Session& session_;
    ModalInteraction& modals_;
    QWidget* dialogParent_;

    // Adds a server to the box and the list unless one with its host and port is there.
    void offer(const ServerRecord& server);
    // The row of the server with this host and port; -1 when the box has none.
    int rowOf(const std::string& address, uint16_t port) const;
    void fitRows();

    ServerList servers_;
    RememberedServers remembered_;
    bool serverChosen_ = false;  // a server was chosen at least once since start-up; never cleared
    bool sessionRunning_ = false;
    int chosenRow_ = -1;  // the row chosen last since the box was filled; -1 for none
};

}  // namespace gantrix
