/*
 * Keeps one optional OSC address in step in three places: the process-wide input place, an INI
 * file and a status label. The constructor loads the stored address, and the dialog can replace or
 * clear it later. Both routes go through use(), which updates the shared place, writes the file
 * only when told to, and then redraws the label from current_.
 */
#include "controller/app/osc_input_control.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "controller/app/modal_interaction.h"

namespace gantrix {

namespace {
const QString kKey = QStringLiteral("listen");
}  // namespace

// GenericConfigLocation carries no application name, so the folder is the same whichever program
// asks.
QString OscInputControl::defaultFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/gantrix/osc-in.conf");
}

// The window becomes the QObject parent and deletes this control, which keeps plain references to
// the label and the modals.
OscInputControl::OscInputControl(QWidget& window, QAction& action, QLabel& shown,
                                 ModalInteraction& modals, QString file)
    : QObject(&window), window_(window), shown_(shown), modals_(modals), file_(std::move(file)) {
    const QSettings settings(file_, QSettings::IniFormat);
    // Not remembered, as the value has just come from the file; a stored text that parse refuses
    // therefore stays there untouched.
    use(OscEndpoint::parse(settings.value(kKey).toString().toStdString()), false);
    connect(&action, &QAction::triggered, this, &OscInputControl::ask);
}

void OscInputControl::use(const std::optional<OscEndpoint>& where, bool remember) {
    current_ = where;
    // The shared place has no "none" of its own here: a default-made endpoint stands for it, while
    // current_ keeps the difference.
    oscInputPlace().set(where.value_or(OscEndpoint{}));
    if (remember) {
        QSettings settings(file_, QSettings::IniFormat);
        if (where)
            settings.setValue(kKey, QString::fromStdString(where->text()));
        else
            settings.remove(kKey);
    }
    show();
}

void OscInputControl::show() {
    if (!current_) {
        shown_.clear();
        shown_.setToolTip({});
        shown_.hide();
        return;
    }
    shown_.setText(QStringLiteral("OSC in: ") + QString::fromStdString(current_->text()));
    const bool open = current_->openToNetwork();
    // The empty style sheet matters: it takes off the red left by an earlier open address.
    shown_.setStyleSheet(open ? QStringLiteral("color: #b00000; font-weight: bold") : QString());
    shown_.setToolTip(open ? QStringLiteral("Anyone on the network can move the puppets")
                           : QStringLiteral("Only programs on this machine can send"));
    shown_.show();
}

void OscInputControl::ask() {
    QDialog dialog(&window_);
    dialog.setObjectName(QStringLiteral("oscInputDialog"));
    dialog.setWindowTitle(QStringLiteral("OSC input"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(
        QStringLiteral("Port to listen on for OSC (or HOST:PORT; 127.0.0.1 unless said, this "
                       "machine only).\nEmpty: no OSC input. Takes effect at the next start."),
        &dialog));
    auto* field = new QLineEdit(&dialog);
    field->setObjectName(QStringLiteral("oscInputAddress"));
    if (current_)
        field->setText(QString::fromStdString(current_->text()));
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Cancelling returns before use(), so address, file and label stay as they were.
    if (modals_.runDialog(dialog) != QDialog::Accepted)
        return;
    // Blanks around the text are dropped: " 9000 " is parsed as "9000", and blanks alone count as
    // empty, which removes the stored key.
    const QString text = field->text().trimmed();
    if (text.isEmpty()) {
        use(std::nullopt, true);
        return;
    }
    const auto where = OscEndpoint::parse(text.toStdString());
    if (!where) {
        modals_.okBox(&window_, QStringLiteral("Not an OSC input PORT or HOST:PORT (a dotted "
                                               "IPv4 address, port 1 to 65535): ") +
                                    text);
        return;
    }
    use(where, true);
}

}  // namespace gantrix
