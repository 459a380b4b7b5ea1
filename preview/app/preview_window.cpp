/*
 * Builds the window around one stage and wires its menus, a frame timer and the inbox to it. Menu
 * choices go straight to the stage's setters, and the stage's scene holds the settings. Received
 * records take another path: the timer or the inbox's wake calls the stage's step, which takes
 * them and asks for a repaint.
 */
#include "preview/app/preview_window.h"

#include <QActionGroup>
#include <QMenuBar>

namespace gantrix::preview {

namespace {

// A little over 60 steps a second.
constexpr int kFrameMs = 16;

}  // namespace

PreviewWindow::PreviewWindow(PreviewScene scene, PacketInbox* inbox, const QString& sceneName,
                             const QString& listening)
    : stage_(new StageWidget(std::move(scene), inbox, this)) {
    setObjectName(QStringLiteral("previewWindow"));
    // Both texts are filled in by one arg call, so a scene name that itself contains "%2" is left
    // as it is.
    setWindowTitle(QStringLiteral("%1 on %2 - Gantrix preview").arg(sceneName, listening));
    setCentralWidget(stage_);

    QMenu* reading = menuBar()->addMenu(QStringLiteral("&Reading"));
    reading->setObjectName(QStringLiteral("readingMenu"));
    // An action group is exclusive by default, so checking one reading unchecks the others.
    auto* readings = new QActionGroup(this);
    const std::pair<ValueReading, const char*> readingChoices[] = {
        {ValueReading::Default, "readingDefault"},
        {ValueReading::Span, "readingSpan"},
        {ValueReading::Direct, "readingDirect"}};
    for (const auto& [choice, name] : readingChoices) {
        QAction* action = reading->addAction(readingText(choice));
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
        // The mark comes from the scene the stage already holds, so menu and drawing agree from
        // the start.
        action->setChecked(choice == stage_->scene().reading);
        readings->addAction(action);
        // The triggered signal comes from the user or a trigger call, not from setChecked, so
        // setting the initial mark changes nothing on the stage.
        connect(action, &QAction::triggered, this, [this, choice] { stage_->setReading(choice); });
    }

    QMenu* placement = menuBar()->addMenu(QStringLiteral("&Placement"));
    placement->setObjectName(QStringLiteral("placementMenu"));
    auto* orders = new QActionGroup(this);
    const std::pair<EulerOrder, const char*> orderChoices[] = {{EulerOrder::XYZ, "orderXyz"},
                                                               {EulerOrder::ZYX, "orderZyx"}};
    for (const auto& [choice, name] : orderChoices) {
        QAction* action = placement->addAction(orderText(choice));
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
        action->setChecked(choice == stage_->scene().order);
        orders->addAction(action);
        connect(action, &QAction::triggered, this, [this, choice] { stage_->setOrder(choice); });
    }

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    QAction* overlays = view->addAction(QStringLiteral("&Joints and captions"));
    overlays->setObjectName(QStringLiteral("overlays"));
    overlays->setCheckable(true);
    // Checked before the connection is made, so this does not reach the stage.
    overlays->setChecked(true);
    connect(overlays, &QAction::toggled, stage_, &StageWidget::setOverlays);

    connect(&frames_, &QTimer::timeout, stage_, &StageWidget::step);
    if (inbox != nullptr) {
        // Records arriving in an empty inbox are drawn at once, not at the next frame's tick.
        inbox->setWake([stage = stage_] {
            // The queued call runs step later in the stage's own thread, so the inbox may be
            // filled from another thread without touching the widget there.
            QMetaObject::invokeMethod(stage, &StageWidget::step, Qt::QueuedConnection);
        });
    }
    frames_.start(kFrameMs);
}

}  // namespace gantrix::preview
