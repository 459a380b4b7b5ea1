#include "controller/app/learn_controller.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>

#include "controller/app/main_window.h"
#include "controller/app/mapping_editor.h"
#include "controller/session/session.h"

namespace gantrix {

namespace {
constexpr int kCheckMilliseconds = 20;
}

LearnController::LearnController(MainWindow& mainWindow, QPushButton& learnButton)
    : window_(mainWindow), button_(learnButton), learner_(mainWindow.session().kinds()) {
    button_.setCheckable(true);
    // The space bar is a show key and a key to learn: it must never press the button.
    button_.setFocusPolicy(Qt::NoFocus);
    button_.setToolTip(QStringLiteral("Link the selected part to the next control you move (%1)")
                           .arg(QString::fromLatin1(kShortcut)));
    connect(&button_, &QPushButton::clicked, this, [this] { toggle(); });
    auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(kShortcut)), &window_);
    connect(shortcut, &QShortcut::activated, this, [this] { toggle(); });
    connect(&window_.partTree(), &QTreeWidget::currentItemChanged, this, [this] {
        if (waiting_)
            cancel();
        updateButton();
    });
    // Choosing a row by hand answers the question too: learning ends.
    connect(&window_.controllerList(), &QListWidget::itemClicked, this, [this] {
        if (!waiting_)
            return;
        finish();
        // The click's link has shown itself; a refused click left the waiting text.
        if (window_.statusLine().text() == QString::fromLatin1(kWaitingText))
            window_.mappingEditor().selectPart(window_.partTree().currentItem());
    });
    timer_.setInterval(kCheckMilliseconds);
    connect(&timer_, &QTimer::timeout, this, [this] { check(); });
    qApp->installEventFilter(this);
    updateButton();
}

LearnController::~LearnController() {
    qApp->removeEventFilter(this);
    if (waiting_)
        finish();
}

void LearnController::updateButton() {
    const bool partSelected =
        window_.links().parts().find(window_.partTree().currentItem()) != nullptr;
    button_.setEnabled(partSelected || waiting_);
    button_.setChecked(waiting_);
}

void LearnController::toggle() {
    if (waiting_)
        cancel();
    else
        start();
}

void LearnController::tellKindsLearning(bool learning) {
    for (const ControllerKind& kind : window_.session().kinds()) {
        if (kind.learning)
            kind.learning(learning);
    }
}

void LearnController::start() {
    QTreeWidgetItem* leaf = window_.partTree().currentItem();
    if (window_.links().parts().find(leaf) == nullptr) {
        window_.mappingEditor().linkController(0);  // says to select a part first
        updateButton();
        return;
    }
    part_ = leaf;
    waiting_ = true;
    InputManager& manager = window_.inputManager();
    learner_.forget();
    tellKindsLearning(true);
    manager.setEventWatch(&learner_);
    manager.startListening(InputManager::ListenFor::learning);
    window_.statusLine().setText(QString::fromLatin1(kWaitingText));
    timer_.start();
    updateButton();
}

void LearnController::cancel() {
    if (!waiting_)
        return;
    finish();
    window_.mappingEditor().selectPart(window_.partTree().currentItem());
}

void LearnController::finish() {
    timer_.stop();
    waiting_ = false;
    InputManager& manager = window_.inputManager();
    manager.setEventWatch(nullptr);
    tellKindsLearning(false);
    // Polling that the live values still ask for goes on.
    manager.stopListening(InputManager::ListenFor::learning);
    updateButton();
}

void LearnController::check() {
    InputManager& manager = window_.inputManager();
    // A session that ended (or a setting that was opened) while waiting stopped the polling.
    if (!manager.isRunning() && !manager.isListening())
        manager.startListening(InputManager::ListenFor::learning);
    const auto found = learner_.learned();
    if (!found)
        return;
    finish();
    const int row = window_.session().controllers().rowFor(*found);
    if (row < 0) {
        window_.statusLine().setText(QString::fromLatin1(kNoRowText));
        return;
    }
    // The part's own status first, so a refusal leaves it showing, as after a click on the row.
    window_.mappingEditor().selectPart(window_.partTree().currentItem());
    if (window_.partTree().currentItem() == part_)
        window_.mappingEditor().linkController(row);
}

bool LearnController::eventFilter(QObject* watched, QEvent* event) {
    if (waiting_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (event->type() == QEvent::KeyPress && key->key() == Qt::Key_Escape)
            cancel();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace gantrix
