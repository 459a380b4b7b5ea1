/*
 * Switches the input manager's listening on and off from a checkable action. A toggle reaches
 * setOn, which either refuses and leaves on_ as it was, or changes on_ and starts or stops both
 * the listening and the timer. While on, the timer runs check every 100 ms to notice a started
 * session or resume polling that has stopped. The action follows on_, since showChecked copies the
 * flag back to it after each decision.
 */
#include "controller/app/test_controllers_mode.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTreeWidget>

#include "controller/app/live_value_rows.h"
#include "controller/app/main_window.h"
#include "controller/app/mapping_editor.h"

namespace gantrix {

namespace {
constexpr int kCheckMilliseconds = 100;
constexpr auto kReason = InputManager::ListenFor::liveValues;
}  // namespace

TestControllersMode::TestControllersMode(MainWindow& mainWindow, QAction& testAction)
    : QObject(&mainWindow), window_(mainWindow), action_(testAction) {
    action_.setCheckable(true);
    action_.setShortcut(QKeySequence(QString::fromLatin1(kShortcut)));
    action_.setToolTip(QStringLiteral("Show every controller's reading without a session"));
    connect(&action_, &QAction::toggled, this, [this](bool checked) { setOn(checked); });
    timer_.setInterval(kCheckMilliseconds);
    connect(&timer_, &QTimer::timeout, this, [this] { check(); });
}

TestControllersMode::~TestControllersMode() {
    if (on_)
        window_.inputManager().stopListening(kReason);
}

void TestControllersMode::showChecked() {
    // setChecked emits toggled when the state changes, which would call setOn again from inside
    // itself.
    const QSignalBlocker quiet(action_);
    action_.setChecked(on_);
    window_.liveValueRows().followMovedControls(on_);
}

void TestControllersMode::setOn(bool on) {
    if (on == on_) {
        showChecked();
        return;
    }
    InputManager& manager = window_.inputManager();
    // A click has already checked the action, so a refusal must call showChecked: on_ is still
    // false and the mark is cleared.
    if (on && manager.isRunning()) {
        window_.statusLine().setText(QString::fromLatin1(kSessionText));
        showChecked();
        return;
    }
    if (on && window_.controllerList().count() == 0) {
        window_.statusLine().setText(QString::fromLatin1(kNoRowsText));
        showChecked();
        return;
    }
    on_ = on;
    showChecked();
    if (on_) {
        manager.startListening(kReason);
        timer_.start();
        window_.statusLine().setText(QString::fromLatin1(kOnText));
        return;
    }
    timer_.stop();
    manager.stopListening(kReason);
    // The status line tells of the selected part again.
    window_.mappingEditor().selectPart(window_.partTree().currentItem());
}

void TestControllersMode::check() {
    InputManager& manager = window_.inputManager();
    if (manager.isRunning()) {
        // The session polls for itself now; the test is over.
        on_ = false;
        // Ended here rather than through setOn(false), which would also call selectPart.
        timer_.stop();
        manager.stopListening(kReason);
        showChecked();
        return;
    }
    // A new setting stopped the polling and replaced the devices: test those.
    if (!manager.isListening())
        manager.startListening(kReason);
}

}  // namespace gantrix
