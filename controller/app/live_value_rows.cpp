#include "controller/app/live_value_rows.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>
#include <cmath>

#include "controller/app/live_value_delegate.h"
#include "controller/app/main_window.h"
#include "controller/app/shaping_panel.h"
#include "controller/session/session.h"

namespace gantrix {

LiveValueRows::LiveValueRows(MainWindow& mainWindow, QWidget& shapingArea)
    : QObject(&mainWindow), window_(mainWindow) {
    QListWidget& list = window_.controllerList();
    delegate_ = new LiveValueDelegate(this);
    listDelegate_ = list.itemDelegate();
    list.setItemDelegate(delegate_);
    linkValue_ = new QLabel(&shapingArea);
    linkValue_->setObjectName(QStringLiteral("linkLiveValue"));
    linkValue_->setToolTip(QString::fromUtf8(
        "The selected link's controller reading \u2192 the value it sends (live while the "
        "controllers are tested or a session runs)"));
    if (auto* row = qobject_cast<QBoxLayout*>(shapingArea.layout()))
        row->addWidget(linkValue_);
    timer_.setInterval(kRefreshMs);
    connect(&timer_, &QTimer::timeout, this, &LiveValueRows::refresh);
    // The display's pace while the list is on screen, no work while it is not.
    list.installEventFilter(this);
    if (list.isVisible())
        timer_.start();
}

LiveValueRows::~LiveValueRows() {
    QListWidget& list = window_.controllerList();
    list.removeEventFilter(this);
    // The view does not own its delegate: it must not keep drawing with one that is gone.
    list.setItemDelegate(listDelegate_);
}

bool LiveValueRows::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_.controllerList()) {
        if (event->type() == QEvent::Show) {
            timer_.start();
            refresh();
        } else if (event->type() == QEvent::Hide) {
            timer_.stop();
        }
    }
    return QObject::eventFilter(watched, event);
}

QString LiveValueRows::linkText(std::optional<double> input, double output) {
    // Short: the group's row has little room at the window's first size.
    if (!input)
        return QString::fromUtf8("\u2013 \u2192 \u2013");
    return QString::fromUtf8("%1 \u2192 %2").arg(*input, 0, 'f', 1).arg(output, 0, 'f', 1);
}

bool LiveValueRows::showReading(int row, std::optional<float> value, const ReadingScale& scale,
                                bool runStart) {
    QListWidgetItem& item = *window_.controllerList().item(row);
    if (shares_.size() <= static_cast<size_t>(row))
        shares_.resize(row + 1);
    std::optional<float>& shownShare = shares_[row];
    // Items ignore data equal to what they hold, so an unchanged row is not drawn again.
    if (!value) {
        item.setData(LiveValueDelegate::kValueRole, QVariant());
        shownShare.reset();
        return false;
    }
    // The kind says what a full meter reads (a key 1, most controllers 100 around their centre).
    const float share = *value / scale.full;
    // A row's first reading is a control that moved (a button, a key, a MIDI message), except in
    // the run's first table: the resting values the run starts with.
    const bool moved = shownShare ? std::fabs(share - *shownShare) >= kFollowShare : !runStart;
    shownShare = share;
    item.setData(LiveValueDelegate::kMeterRole, share);
    item.setData(LiveValueDelegate::kFromLeftRole, scale.fromLeft);
    item.setData(LiveValueDelegate::kValueRole, *value);
    return moved;
}

void LiveValueRows::showLinkReading() {
    const Links& links = window_.links();
    const int row = links.rowOf(window_.partTree().currentItem());
    const ControllerEntry* entry = row > 0 ? window_.controllers().find(row) : nullptr;
    if (entry == nullptr) {
        linkValue_->clear();
        return;
    }
    const std::optional<float> input = LiveValues::find(table_, entry->inputKey());
    linkValue_->setText(linkText(input, input ? window_.shapingPanel().outputFor(*input) : 0.0));
}

void LiveValueRows::clear() {
    QListWidget& list = window_.controllerList();
    for (int row = 0; row < list.count(); ++row)
        showReading(row, std::nullopt, ReadingScale{}, true);
    linkValue_->clear();
    showing_ = false;
}

void LiveValueRows::refresh() {
    const InputManager& manager = window_.inputManager();
    if (!manager.isRunning() && !manager.isListening()) {
        if (showing_)
            clear();
        return;
    }
    if (window_.isMinimized())
        return;
    const uint64_t run = manager.liveValues().readInto(table_).run;
    const bool runStart = run != runShown_;
    if (runStart)
        shares_.clear();  // what another run (of other devices, maybe) read is no baseline
    runShown_ = run;
    const std::vector<ControllerKind>& kinds = window_.session().kinds();
    for (const LiveValues::Reading& reading : table_) {
        const ControllerKind* kind = kindOfType(kinds, reading.key.type());
        if (kind != nullptr && kind->rowsForSeen)
            window_.session().controllers().rowFor(reading.key);
    }
    QListWidget& list = window_.controllerList();
    const ControllerList& controllers = window_.controllers();
    int movedRow = -1;
    for (int row = 0; row < list.count(); ++row) {
        const ControllerEntry* entry = controllers.find(row);
        const ControllerKind* kind = entry != nullptr ? kindOfType(kinds, entry->type) : nullptr;
        std::optional<float> value;
        if (entry != nullptr && entry->type != kNoController)
            value = LiveValues::find(table_, entry->inputKey());
        if (showReading(row, value, kind != nullptr ? kind->scale : ReadingScale{}, runStart))
            movedRow = row;
    }
    showing_ = true;
    // Never in a session (which ends the test mode at its next check).
    if (follow_ && movedRow >= 0 && !manager.isRunning())
        list.scrollToItem(list.item(movedRow));
    showLinkReading();
}

}  // namespace gantrix
