#include "controller/app/performer_key_guard.h"

#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>

namespace gantrix {

namespace {

bool isModifierKey(int key) {
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
            return true;
        default:
            return false;
    }
}

// Keys that accept or close the dialog an editable field sits in.
bool closesDialog(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

bool isEditableText(const QObject* target) {
    if (const auto* line = qobject_cast<const QLineEdit*>(target))
        return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(target))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(target))
        return !plain->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(target))
        return !spin->isReadOnly();
    return false;
}

}  // namespace

PerformerKeyGuard::PerformerKeyGuard(std::function<bool()> running, QObject* parent, Linked linked)
    : QObject(parent), sessionRunning_(std::move(running)), linked_(std::move(linked)) {}

bool PerformerKeyGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    if (!sessionRunning_())
        return false;
    const auto* keyEvent = static_cast<const QKeyEvent*>(event);
    if (linked_ && keyEvent->nativeScanCode() != 0 && linked_(keyEvent->nativeScanCode()))
        return true;
    const int key = keyEvent->key();
    if (isModifierKey(key))
        return false;
    // A key from the window system reaches a window first, which passes it on to its focused
    // control: a key for an editable field must get past the window to get there.
    const QObject* target = watched;
    if (const auto* window = qobject_cast<const QWindow*>(watched))
        target = window->focusObject();
    if (isEditableText(target) && !closesDialog(key))
        return false;
    return true;
}

}  // namespace gantrix
