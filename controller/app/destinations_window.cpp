#include "controller/app/destinations_window.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controller/app/session_controls.h"
#include "controller/session/session.h"

namespace gantrix {

namespace {
enum Column { kName, kHost, kPort, kKind };
}

DestinationsWindow::DestinationsWindow(Session& sessionState, SessionControls& sessionControls,
                                       QWidget* parent)
    : QWidget(parent, Qt::Tool), session(sessionState), controls(sessionControls) {
    setObjectName(QStringLiteral("destinationsWindow"));
    setWindowTitle(QStringLiteral("Destinations"));
    auto* layout = new QVBoxLayout(this);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("destinationList"));
    list_->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Host"), QStringLiteral("Port"),
                            QStringLiteral("Kind")});
    list_->setRootIsDecorated(false);
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(list_);
    remove_ = new QPushButton(QStringLiteral("Remove"), this);
    remove_->setObjectName(QStringLiteral("removeDestination"));
    remove_->setEnabled(false);
    layout->addWidget(remove_, 0, Qt::AlignRight);
    resize(420, 200);

    connect(remove_, &QPushButton::clicked, this, &DestinationsWindow::removeSelected);
    connect(list_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { remove_->setEnabled(current != nullptr); });
    connect(&controls, &SessionControls::destinationsChanged, this, &DestinationsWindow::refresh);
    refresh();
}

void DestinationsWindow::refresh() {
    list_->clear();
    for (const Session::Destination& destination : session.destinations()) {
        auto* row = new QTreeWidgetItem(list_);
        row->setText(kName,
                     QString::fromStdString(controls.nameOf(destination.host, destination.port)));
        row->setText(kHost, QString::fromStdString(destination.host));
        row->setText(kPort, QString::number(destination.port));
        row->setText(kKind, QString::fromStdString(destination.kind));
    }
    remove_->setEnabled(list_->currentItem() != nullptr);
}

void DestinationsWindow::removeSelected() {
    const QTreeWidgetItem* row = list_->currentItem();
    if (row == nullptr)
        return;
    controls.removeDestination(row->text(kHost).toStdString(),
                               static_cast<uint16_t>(row->text(kPort).toUInt()));
}

}  // namespace gantrix
