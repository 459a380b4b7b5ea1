/*
 * Builds the one-line status text of a session and puts it in a label. A timer calls refresh,
 * which reads the session's counters and last batch, renews the rate about once a second and
 * rewrites the whole text; the two setters store their value and call refresh too, so it shows at
 * once. The rate rests on a packet count and a clock that are reset together, or packets and time
 * would cover different spans.
 */
#include "controller/app/session_status.h"

#include <QLabel>
#include <QStringList>
#include <string>
#include <utility>

#include "controller/diag/log_writer.h"
#include "controller/engine/command_record.h"
#include "controller/engine/cycle_clock.h"
#include "controller/engine/target_names.h"
#include "controller/session/session.h"

namespace gantrix {

SessionStatus::SessionStatus(QLabel& statusLabel, Session& sessionState)
    : label_(statusLabel), session_(sessionState) {
    label_.setObjectName(QStringLiteral("sessionStatus"));
    connect(&timer_, &QTimer::timeout, this, &SessionStatus::refresh);
    timer_.start(kRefreshMs);
    rateClock_.start();
    // Fills the label now, as the timer first fires after kRefreshMs.
    refresh();
}

void SessionStatus::refresh() {
    const bool running = session_.isRunning();
    const uint64_t sent = session_.batchesSent();
    // A count below the saved one means counting began again; subtracting would wrap the unsigned
    // difference to a huge rate.
    if (sent < countAtRateStart_ || !running) {
        countAtRateStart_ = sent;
        rate_ = 0;
        rateClock_.restart();
    } else if (rateClock_.elapsed() >= 1000) {
        // restart returns the milliseconds since the last one, so a late timer does not distort
        // the rate: 150 packets in 1200 ms give 125/s.
        rate_ = double(sent - countAtRateStart_) * 1000.0 / double(rateClock_.restart());
        countAtRateStart_ = sent;
    }
    // isTesting_ is empty until showTestingWhen sets it, and calling an empty std::function
    // throws.
    QString text = running                      ? QStringLiteral("Running")
                   : isTesting_ && isTesting_() ? QStringLiteral("Testing controllers")
                                                : QStringLiteral("Stopped");
    text += QStringLiteral(" | %1 packets sent").arg(sent);
    if (running)
        text += QStringLiteral(", %1/s").arg(rate_, 0, 'f', 0);
    const Batch last = session_.inputManager().activity().lastBatch();
    if (!last.empty() && sent > 0)
        text += QStringLiteral(" | last: ") + packetParts(last);
    if (running && session_.realtimeRefused())
        text += QStringLiteral(" | ") + QString::fromLatin1(kRealtimeRefusedNotice);
    if (!deviceNews_.isEmpty())
        text += QStringLiteral(" | ") + deviceNews_;
    // A log write that fails (a full disk) and its end, as the log writer says them.
    const LogWriter::Notice logNews = LogWriter::shared().notice();
    if (!logNews.text.empty())
        text += QStringLiteral(" | ") + QString::fromStdString(logNews.text);
    label_.setText(text);
}

// The parts a packet drives, as the tree names them, with their values: "Toblin/Head turn 91.6".
// A few at most: the status bar is one line.
QString SessionStatus::packetParts(const Batch& batch) const {
    constexpr size_t kShown = 3;
    const TargetNames* names = session_.targetNames();
    QStringList parts;
    for (size_t i = 0; i < batch.size() && i < kShown; ++i) {
        const CommandRecord& record = batch[i];
        std::string label =
            names != nullptr ? names->label(record.a, record.b, record.c) : std::string();
        // Without a name, the target appears as its numbers, such as (0,1,3).
        if (label.empty())
            label = "(" + std::to_string(record.a) + "," + std::to_string(record.b) + "," +
                    std::to_string(record.c) + ")";
        parts << QString::fromStdString(label) + QLatin1Char(' ') +
                     QString::number(record.value, 'f', 1);
    }
    // Five records give three parts and "2 more".
    if (batch.size() > kShown)
        parts << QStringLiteral("%1 more").arg(batch.size() - kShown);
    return parts.join(QStringLiteral(", "));
}

void SessionStatus::showTestingWhen(std::function<bool()> testing) {
    isTesting_ = std::move(testing);
    refresh();
}

void SessionStatus::noteDevices(const QString& news) {
    deviceNews_ = news;
    refresh();
}

}  // namespace gantrix
