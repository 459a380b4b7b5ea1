#pragma once

#include <QColor>
#include <QObject>
#include <QTimer>

#include "controller/input/device_presence.h"

class QListWidget;
class QListWidgetItem;

namespace gantrix {

class Session;
class SessionStatus;

// Shows on one row of the controller list whether its device is there: an absent device's row is
// greyed, and the tooltip says why ("Joystick 1: not connected") or names the device
// ("Joystick 0: connected (Stage Pad)"). A row whose device cannot tell stays as it is. The row can
// still be chosen: a link to a device that is away works once it is back.
void showRowPresence(QListWidgetItem& item, const DevicePresence* presence);
// The text colour of an absent device's rows. A fixed grey: the window's palette makes every
// text black, the disabled one too.
inline const QColor kAbsentRowColour{0x90, 0x90, 0x90};

// Keeps the controller list's rows in step with the devices' presence: a few times a second it
// asks the session what came and went, greys or restores the rows and tells each change in the
// window's status bar. Window thread only.
class DevicePresenceView : public QObject {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 500;

    DevicePresenceView(QListWidget& list, Session& session, SessionStatus& status,
                       QObject* parent = nullptr);

    // Takes in what is new and shows it.
    void refresh();

private:
    QListWidget& list_;
    Session& session_;
    SessionStatus& status_;
    QTimer timer_;
    bool refreshQueued_ = false;  // a refresh waits for the rows being added
};

}  // namespace gantrix
