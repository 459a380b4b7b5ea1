#pragma once

#include <QObject>
#include <QString>
#include <optional>

#include "controller/kinds/osc/osc_endpoint.h"

class QAction;
class QLabel;
class QWidget;

namespace gantrix {

class ModalInteraction;

// Session > OSC input...: where OSC input listens, asked in a dialog (a PORT, or HOST:PORT to
// listen on another address than this machine's own), kept in "gantrix/osc-in.conf" of the
// user's configuration folder and shown in the status bar ("OSC in: 0.0.0.0:9000", in red and
// with a warning while other machines can reach it). It takes effect when the devices start
// next (a session, Test controllers, Learn). Window thread only.
class OscInputControl : public QObject {
public:
    OscInputControl(QWidget& window, QAction& action, QLabel& shown, ModalInteraction& modals,
                    QString file = defaultFile());

    static QString defaultFile();

    // Listens there from the devices' next start; `remember`: kept for the next run too (the
    // command line's choice is for this run only).
    void use(const std::optional<OscEndpoint>& where, bool remember);
    // Asks for the address; cancelled: nothing changes.
    void ask();

    const std::optional<OscEndpoint>& current() const { return current_; }

private:
    void show();

    QWidget& window_;
    QLabel& shown_;
    ModalInteraction& modals_;
    QString file_;
    std::optional<OscEndpoint> current_;
};

}  // namespace gantrix
