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
    : QObject(&mainWindow), window(mainWindow), action(testAction) {
    action.setCheckable(true);
    action.setShortcut(QKeySequence(QString::fromLatin1(kShortcut)));
    action.setToolTip(QStringLiteral("Show every controller's reading without a session"));
    connect(&action, &QAction::toggled, this, [this](bool checked) { setOn(checked); });
    timer.setInterval(kCheckMilliseconds);
    connect(&timer, &QTimer::timeout, this, [this] { check(); });
}

TestControllersMode::~TestControllersMode() {
    if (on_)
        window.inputManager().stopListening(kReason);
}

void TestControllersMode::showChecked() {
    const QSignalBlocker quiet(action);
    action.setChecked(on_);
    window.liveValueRows().followMovedControls(on_);
}

void TestControllersMode::setOn(bool on) {
    if (on == on_) {
        showChecked();
        return;
    }
    InputManager& manager = window.inputManager();
    if (on && manager.isRunning()) {
        window.statusLine().setText(QString::fromLatin1(kSessionText));
        showChecked();
        return;
    }
    if (on && window.controllerList().count() == 0) {
        window.statusLine().setText(QString::fromLatin1(kNoRowsText));
        showChecked();
        return;
    }
    on_ = on;
    showChecked();
    if (on_) {
        manager.startListening(kReason);
        timer.start();
        window.statusLine().setText(QString::fromLatin1(kOnText));
        return;
    }
    timer.stop();
    manager.stopListening(kReason);
    // The status line tells of the selected part again.
    window.mappingEditor().selectPart(window.partTree().currentItem());
}

void TestControllersMode::check() {
    InputManager& manager = window.inputManager();
    if (manager.isRunning()) {
        // The session polls for itself now; the test is over.
        on_ = false;
        timer.stop();
        manager.stopListening(kReason);
        showChecked();
        return;
    }
    // A new setting stopped the polling and replaced the devices: test those.
    if (!manager.isListening())
        manager.startListening(kReason);
}

}  // namespace gantrix
