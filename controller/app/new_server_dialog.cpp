/*
 * Lets the user add a server by hand: a fixed-size dialog takes nickname, address, port and
 * protocol, and saving checks the port before the record goes into the shared server list. The
 * protocol rows are filled from the destination kinds in order, so the selected row is also the
 * index of the kind to store. A refused port leaves the dialog open with its entries intact, while
 * a save closes it with kSaved. The free functions turn port text into a number and a server's
 * kind into display text.
 */
#include "controller/app/new_server_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "controller/app/dialog_units.h"
#include "controller/app/modal_interaction.h"
#include "controller/app/server_list.h"

namespace gantrix {

// strtol skips leading spaces and stops at the first character that is no digit, so "6100x" gives
// 6100. Text without a number gives 0 and is refused by the lower limit.
std::optional<uint16_t> portFromText(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // strtol sets errno on overflow but does not reset it on success, so an old ERANGE would
    // otherwise refuse a good port.
    errno = 0;
    const long value = std::strtol(bytes.constData(), nullptr, 10);
    if (errno == ERANGE || value < 1 || value > 65535)
        return std::nullopt;
    // The range check has to come first: 70000 would be cut to 4464 by this cast.
    return static_cast<uint16_t>(value);
}

// A kind that is not in `kinds` is shown by its own id instead of being hidden.
QString serverProtocolText(const std::string& kind, DestinationKinds kinds) {
    const DestinationKind* known = findDestinationKind(kinds, kind);
    return QString::fromUtf8(known == nullptr ? kind.c_str() : known->protocolText);
}

// A kind with a tag gives "Nickname (tag)"; an unknown kind or one without a tag gives the bare
// nickname.
QString serverRowText(const ServerRecord& server, DestinationKinds kinds) {
    const QString nickname = QString::fromStdString(server.nickname);
    const DestinationKind* kind = findDestinationKind(kinds, server.kind);
    if (kind == nullptr || kind->serverBoxTag == nullptr)
        return nickname;
    return nickname + QStringLiteral(" (") + QString::fromUtf8(kind->serverBoxTag) +
           QStringLiteral(")");
}

namespace {

QLabel* addLabel(QWidget* parent, const char* text, QRect place,
                 Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setGeometry(place);
    label->setAlignment(alignment);
    return label;
}

QLineEdit* addEdit(QWidget* parent, const char* name, QRect place) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(place);
    return edit;
}

}  // namespace

// The list of kinds is copied but its elements are pointers, so the kinds themselves must outlive
// the dialog.
NewServerDialog::NewServerDialog(QWidget* parent, ServerList& servers, ModalInteraction& modals,
                                 DestinationKinds kinds)
    : QDialog(parent), servers_(servers), modals_(modals), kinds_(kinds.begin(), kinds.end()) {
    setObjectName(QStringLiteral("newServerDialog"));
    setWindowTitle(QStringLiteral("Puppeteering Session..."));
    // Set before the units are computed, because they are derived from the dialog's font and scale
    // each position below.
    setFont(dialogFont());
    const DialogUnits units(font());
    // The protocol row below the port makes the dialog taller than the packets-only one.
    setFixedSize(units.size(282, 100));

    addLabel(this, "Enter New Server Information", units.rect(90, 3, 94, 8),
             Qt::AlignHCenter | Qt::AlignTop);
    addLabel(this, "Server Nickname:", units.rect(7, 18, 58, 8));
    nicknameEdit_ = addEdit(this, "nicknameEdit", units.rect(67, 16, 100, 12));
    addLabel(this, "IP Address:", units.rect(8, 36, 37, 8));
    addressEdit_ = addEdit(this, "addressEdit", units.rect(67, 34, 100, 13));
    addLabel(this, "Port Number:", units.rect(7, 55, 42, 8));
    portEdit_ = addEdit(this, "portEdit", units.rect(67, 53, 100, 13));
    addLabel(this, "Protocol:", units.rect(7, 74, 42, 8));
    protocolBox_ = new QComboBox(this);
    protocolBox_->setObjectName(QStringLiteral("protocolBox"));
    protocolBox_->setGeometry(units.rect(67, 72, 100, 13));
    for (const DestinationKind* kind : kinds_)
        protocolBox_->addItem(QString::fromUtf8(kind->protocolText));

    auto* save = new QPushButton(QStringLiteral("Save Server"), this);
    save->setObjectName(QStringLiteral("saveServerButton"));
    save->setGeometry(units.rect(203, 20, 63, 17));
    save->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setGeometry(units.rect(203, 47, 64, 18));

    connect(save, &QPushButton::clicked, this, &NewServerDialog::saveServer);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void NewServerDialog::saveServer() {
    const QString address = addressEdit_->text();
    const QString nickname = nicknameEdit_->text();
    const std::optional<uint16_t> port = portFromText(portEdit_->text());
    if (!port) {
        modals_.okBox(this, QStringLiteral("Please enter a valid port number."));
        return;
    }
    // An empty box reports index -1, which becomes 0 here; with no kinds, 0 is still out of range
    // and the default kind is stored.
    const int protocol = std::max(0, protocolBox_->currentIndex());
    servers_.add(address.toStdString(), *port, nickname.toStdString(),
                 size_t(protocol) < kinds_.size() ? kinds_[size_t(protocol)]->id
                                                  : defaultDestinationKind().id);
    done(kSaved);
}

}  // namespace gantrix
