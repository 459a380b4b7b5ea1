#include "controller/app/session_status.h"

#include <QLabel>
#include <string>
#include <utility>

#include "controller/diag/log_writer.h"
#include "controller/engine/cycle_clock.h"
#include "controller/engine/encode_packet.h"
#include "controller/session/session.h"

namespace gantrix {

SessionStatus::SessionStatus(QLabel& statusLabel, Session& sessionState)
    : label(statusLabel), session(sessionState) {
    label.setObjectName(QStringLiteral("sessionStatus"));
    connect(&timer, &QTimer::timeout, this, &SessionStatus::refresh);
    timer.start(kRefreshMs);
    rateClock.start();
    refresh();
}

void SessionStatus::refresh() {
    const bool running = session.isRunning();
    const uint64_t sent = session.batchesSent();
    if (sent < countAtRateStart || !running) {
        countAtRateStart = sent;
        rate = 0;
        rateClock.restart();
    } else if (rateClock.elapsed() >= 1000) {
        rate = double(sent - countAtRateStart) * 1000.0 / double(rateClock.restart());
        countAtRateStart = sent;
    }
    QString text = running                    ? QStringLiteral("Running")
                   : isTesting && isTesting() ? QStringLiteral("Testing controllers")
                                              : QStringLiteral("Stopped");
    text += QStringLiteral(" | %1 packets sent").arg(sent);
    if (running)
        text += QStringLiteral(", %1/s").arg(rate, 0, 'f', 0);
    const Batch last = session.inputManager().activity().lastBatch();
    if (!last.empty() && sent > 0) {
        std::string packet;
        forEachPacket(last, [&packet](std::string_view part) {
            if (packet.empty())
                packet = part;
        });
        text += QStringLiteral(" | last: ") + QString::fromStdString(packet);
    }
    if (running && session.realtimeRefused())
        text += QStringLiteral(" | ") + QString::fromLatin1(kRealtimeRefusedNotice);
    if (!deviceNews.isEmpty())
        text += QStringLiteral(" | ") + deviceNews;
    // A log write that fails (a full disk) and its end, as the log writer says them.
    const LogWriter::Notice logNews = LogWriter::shared().notice();
    if (!logNews.text.empty())
        text += QStringLiteral(" | ") + QString::fromStdString(logNews.text);
    label.setText(text);
}

void SessionStatus::showTestingWhen(std::function<bool()> testing) {
    isTesting = std::move(testing);
    refresh();
}

void SessionStatus::noteDevices(const QString& news) {
    deviceNews = news;
    refresh();
}

}  // namespace gantrix
