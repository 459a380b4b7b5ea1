#include "controller/app/device_presence_view.h"

#include <QListWidget>
#include <QStringList>

#include "controller/app/session_status.h"
#include "controller/session/session.h"

namespace gantrix {

void showRowPresence(QListWidgetItem& item, const DevicePresence* presence) {
    const QString tip =
        presence != nullptr ? QString::fromStdString(presenceText(*presence)) : QString();
    if (item.toolTip() != tip)
        item.setToolTip(tip);
    if (presence != nullptr && !presence->present) {
        item.setForeground(kAbsentRowColour);
    } else if (item.data(Qt::ForegroundRole).isValid()) {
        item.setData(Qt::ForegroundRole, QVariant());
    }
}

DevicePresenceView::DevicePresenceView(QListWidget& listBox, Session& sessionState,
                                       SessionStatus& statusBar, QObject* parent)
    : QObject(parent), list_(listBox), session_(sessionState), status_(statusBar) {
    connect(&timer_, &QTimer::timeout, this, &DevicePresenceView::refresh);
    timer_.start(kRefreshMs);
    // Rows made anew (New, Open) show their devices at once, not at the next tick: one refresh
    // once the whole list is in.
    connect(list_.model(), &QAbstractItemModel::rowsInserted, this, [this] {
        if (!refreshQueued_) {
            refreshQueued_ = true;
            QTimer::singleShot(0, this, [this] {
                refreshQueued_ = false;
                refresh();
            });
        }
    });
}

void DevicePresenceView::refresh() {
    const std::vector<PresenceChange> changes = session_.refreshPresence();
    // Every row, every time: New and Open build the rows anew, and a row costs a comparison.
    for (int row = 0; row < list_.count(); ++row)
        showRowPresence(*list_.item(row), session_.rowPresence(row));
    if (changes.empty())
        return;
    QStringList told;
    for (const PresenceChange& change : changes)
        told << QString::fromStdString(presenceText(change.presence));
    status_.noteDevices(told.join(QStringLiteral("; ")));
}

}  // namespace gantrix
