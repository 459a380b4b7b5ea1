#pragma once

#include <QObject>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "controller/app/server_list.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace gantrix {

class InputManager;
class ModalInteraction;
class NetworkSink;

// The "Session Controls" area: the server box (1035) with the server list behind it, the
// "Start Puppeteering" / "Stop Puppeteering" button (1027) and the session texts in the status
// line (1022). Choosing a server registers a network sink for it; the button starts and stops the
// input manager's polling thread. Window thread only.
class SessionControls : public QObject {
    Q_OBJECT
public:
    // The controls belong to the main window; the sinks made here live as long as this object,
    // which the window keeps until the input manager has stopped for good.
    SessionControls(QComboBox& serverBox, QPushButton& sessionButton, QLineEdit& statusLine,
                    InputManager& inputManager, ModalInteraction& modals, QWidget* dialogParent);
    ~SessionControls() override;

    // Fills the box anew for a scene: "Other...", "This Computer" and the scene's server, with no
    // row selected. Sinks registered before stay registered.
    void refillServers(const std::string& nickname, const std::string& address, uint16_t port);

    // Ends a running session as the Stop button does; nothing when idle.
    void stopSession();

    bool serverChosen() const { return serverChosen_; }
    bool sessionRunning() const { return sessionRunning_; }
    const ServerList& servers() const { return servers_; }
    // The network sinks registered so far, as (host, port), in registration order.
    std::vector<std::pair<std::string, uint16_t>> registeredSinks() const;

public slots:
    // The box's selection changed to `row` (a choice of the user).
    void chooseServer(int row);
    // The Start/Stop button was clicked.
    void toggleSession();

private:
    // Registers a network sink for the server unless one for the same host and port is registered
    // already: two sinks to one renderer would make it carry out every command twice.
    void registerSink(const std::string& host, uint16_t port);

    QComboBox& serverBox;
    QPushButton& sessionButton;
    QLineEdit& statusLine;
    InputManager& inputManager;
    ModalInteraction& modals;
    QWidget* dialogParent;

    ServerList servers_;
    bool serverChosen_ = false;  // a server was chosen at least once since start-up; never cleared
    bool sessionRunning_ = false;
    std::vector<std::unique_ptr<NetworkSink>> sinks;  // only grows, like the manager's sink list
    std::set<std::pair<std::string, uint16_t>> sinkDestinations;  // normalised host, port
};

}  // namespace gantrix
