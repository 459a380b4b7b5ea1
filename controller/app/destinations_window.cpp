/*
 * Shows the session's destinations as a table that is polled while the window is visible and can
 * remove the selected one. refresh() is the one path from the session to the screen: the
 * constructor, showEvent, the timer and the destinationsChanged signal all lead to it. The host
 * and port texts of a row double as its key, for comparing rows, looking up health and removing.
 * Removal goes out through the session controls, and the list follows from what the session then
 * reports.
 */
#include "controller/app/destinations_window.h"

#include <QDateTime>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controller/app/new_server_dialog.h"
#include "controller/app/session_controls.h"
#include "controller/session/session.h"

namespace gantrix {

namespace {

// The order must match the header labels set in the constructor, since these values are used as
// column indexes.
enum Column { kName, kHost, kPort, kKind, kPackets, kLastError };

// The failure as the list shows it: the time it was met, then what it was.
QString failureText(const std::optional<DestinationHealth::Failure>& failure) {
    if (!failure)
        return {};
    // Fractions of a second are dropped, and the time is shown in local time, as in "14:05:09 "
    // followed by the failure text.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(failure->when.time_since_epoch());
    return QDateTime::fromSecsSinceEpoch(seconds.count()).toString(QStringLiteral("HH:mm:ss ")) +
           QString::fromStdString(failure->what);
}

}  // namespace

// Both references are kept for the window's lifetime, so the session and the controls must outlive
// it. Qt::Tool makes it a window of its own although it has a parent.
DestinationsWindow::DestinationsWindow(Session& session, SessionControls& controls, QWidget* parent)
    : QWidget(parent, Qt::Tool), session_(session), controls_(controls) {
    setObjectName(QStringLiteral("destinationsWindow"));
    setWindowTitle(QStringLiteral("Destinations"));
    auto* layout = new QVBoxLayout(this);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("destinationList"));
    list_->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Host"), QStringLiteral("Port"),
                            QStringLiteral("Kind"), QStringLiteral("Packets"),
                            QStringLiteral("Last error")});
    list_->setRootIsDecorated(false);
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list_->header()->setStretchLastSection(true);
    layout->addWidget(list_);
    remove_ = new QPushButton(QStringLiteral("Remove"), this);
    remove_->setObjectName(QStringLiteral("removeDestination"));
    remove_->setEnabled(false);
    layout->addWidget(remove_, 0, Qt::AlignRight);
    resize(640, 200);

    connect(remove_, &QPushButton::clicked, this, &DestinationsWindow::removeSelected);
    // This also covers list_->clear(), which leaves no current item and so disables the button.
    connect(list_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { remove_->setEnabled(current != nullptr); });
    connect(&controls_, &SessionControls::destinationsChanged, this, &DestinationsWindow::refresh);
    // Connecting does not start the timer; showEvent does.
    connect(&timer_, &QTimer::timeout, this, &DestinationsWindow::refresh);
    refresh();
}

void DestinationsWindow::showOver(QWidget& main) {
    if (!placed_) {
        // A rectangle of this window's size is centred on the main window's frame, and its corner
        // gives the position: for a centre of (800, 500) and a size of 640 by 200 that is about
        // (480, 400).
        QRect place(QPoint(), size());
        place.moveCenter(main.frameGeometry().center());
        move(place.topLeft());
        placed_ = true;
    }
    show();
    raise();
    activateWindow();
}

void DestinationsWindow::showEvent(QShowEvent* event) {
    refresh();
    // The timer runs only between show and hide, so a hidden window does not poll. The refresh
    // before it spares the user a first interval with old figures.
    timer_.start(kRefreshMs);
    QWidget::showEvent(event);
}

void DestinationsWindow::hideEvent(QHideEvent* event) {
    timer_.stop();
    QWidget::hideEvent(event);
}

void DestinationsWindow::refresh() {
    const std::vector<Session::Destination> destinations = session_.destinations();
    // The rows stay while the destinations do, so a refresh keeps the user's selection.
    bool same = list_->topLevelItemCount() == int(destinations.size());
    // The equal count checked first keeps the index within destinations, and the loop stops at the
    // first row that differs.
    for (int row = 0; same && row < list_->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = list_->topLevelItem(row);
        same = item->text(kHost).toStdString() == destinations[size_t(row)].host &&
               item->text(kPort).toUInt() == destinations[size_t(row)].port;
    }
    if (!same) {
        // A rebuild loses the selection. Names and kinds are written only here, while counts and
        // failures are updated on each refresh.
        list_->clear();
        for (const Session::Destination& destination : destinations) {
            auto* row = new QTreeWidgetItem(list_);
            row->setText(kName, QString::fromStdString(
                                    controls_.nameOf(destination.host, destination.port)));
            row->setText(kHost, QString::fromStdString(destination.host));
            row->setText(kPort, QString::number(destination.port));
            row->setText(kKind, serverProtocolText(destination.kind));
        }
    }
    for (int row = 0; row < list_->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = list_->topLevelItem(row);
        const DestinationHealth* health = session_.destinationHealth(
            item->text(kHost).toStdString(), static_cast<uint16_t>(item->text(kPort).toUInt()));
        // Without a health record the row's cells stay as they are.
        if (health == nullptr)
            continue;
        item->setText(kPackets, QString::number(health->sent()));
        item->setText(kLastError, failureText(health->lastFailure()));
    }
    remove_->setEnabled(list_->currentItem() != nullptr);
}

void DestinationsWindow::removeSelected() {
    const QTreeWidgetItem* row = list_->currentItem();
    if (row == nullptr)
        return;
    // Host and port are copied out as arguments, and row must not be used after this call, because
    // a refresh it sets off can delete the item.
    controls_.removeDestination(row->text(kHost).toStdString(),
                                static_cast<uint16_t>(row->text(kPort).toUInt()));
}

}  // namespace gantrix
