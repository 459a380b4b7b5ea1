#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>

#include "controller/engine/command_record.h"

class QLabel;

namespace gantrix {

class Session;

// The session's state in the window's status bar, always visible: running or stopped, the
// packets (batches) the session sent and their rate over the last second, and the parts the last
// packet drove with their values ("last: Toblin/Head turn 91.6"). Refreshed at the display's pace
// from what the polling thread publishes, which it never waits for. Window thread only.
class SessionStatus : public QObject {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 200;

    SessionStatus(QLabel& label, Session& session);

    // What tells whether the controllers are being tested (polled without a session), which the
    // state shows instead of "Stopped".
    void showTestingWhen(std::function<bool()> testing);
    // Reads the published activity and shows it.
    void refresh();
    // Shows the last devices that came or went after the session's state ("Joystick 0:
    // unplugged (Stage Pad)") until the next such news.
    void noteDevices(const QString& news);

private:
    QString packetParts(const Batch& batch) const;

    QLabel& label_;
    Session& session_;
    QTimer timer_;
    QElapsedTimer rateClock_;
    uint64_t countAtRateStart_ = 0;
    double rate_ = 0;
    QString deviceNews_;
    std::function<bool()> isTesting_;
};

}  // namespace gantrix
