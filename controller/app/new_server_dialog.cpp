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

std::optional<uint16_t> portFromText(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    errno = 0;
    const long value = std::strtol(bytes.constData(), nullptr, 10);
    if (errno == ERANGE || value < 1 || value > 65535)
        return std::nullopt;
    return static_cast<uint16_t>(value);
}

std::span<const ServerProtocol> serverProtocols() {
    static constexpr ServerProtocol kProtocols[] = {
        {"udp", "Renderer packets", nullptr},
        {"osc", "OSC", "OSC"},
        {"osc_named", "OSC, named addresses", "OSC names"},
    };
    return kProtocols;
}

QString serverProtocolText(const std::string& kind) {
    for (const ServerProtocol& protocol : serverProtocols()) {
        if (kind == protocol.kind)
            return QString::fromLatin1(protocol.text);
    }
    return QString::fromStdString(kind);
}

QString serverRowText(const ServerRecord& server) {
    const QString nickname = QString::fromStdString(server.nickname);
    for (const ServerProtocol& protocol : serverProtocols()) {
        if (server.kind == protocol.kind && protocol.tag != nullptr)
            return nickname + QStringLiteral(" (") + QString::fromLatin1(protocol.tag) +
                   QStringLiteral(")");
    }
    return nickname;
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

NewServerDialog::NewServerDialog(QWidget* parent, ServerList& serverList,
                                 ModalInteraction& modalInteraction)
    : QDialog(parent), servers(serverList), modals(modalInteraction) {
    setObjectName(QStringLiteral("newServerDialog"));
    setWindowTitle(QStringLiteral("Puppeteering Session..."));
    setFont(dialogFont());
    const DialogUnits units(font());
    // The protocol row below the port makes the dialog taller than the packets-only one.
    setFixedSize(units.size(282, 100));

    addLabel(this, "Enter New Server Information", units.rect(90, 3, 94, 8),
             Qt::AlignHCenter | Qt::AlignTop);
    addLabel(this, "Server Nickname:", units.rect(7, 18, 58, 8));
    nicknameEdit = addEdit(this, "nicknameEdit", units.rect(67, 16, 100, 12));
    addLabel(this, "IP Address:", units.rect(8, 36, 37, 8));
    addressEdit = addEdit(this, "addressEdit", units.rect(67, 34, 100, 13));
    addLabel(this, "Port Number:", units.rect(7, 55, 42, 8));
    portEdit = addEdit(this, "portEdit", units.rect(67, 53, 100, 13));
    addLabel(this, "Protocol:", units.rect(7, 74, 42, 8));
    protocolBox = new QComboBox(this);
    protocolBox->setObjectName(QStringLiteral("protocolBox"));
    protocolBox->setGeometry(units.rect(67, 72, 100, 13));
    for (const ServerProtocol& protocol : serverProtocols())
        protocolBox->addItem(QString::fromLatin1(protocol.text));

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
    const QString address = addressEdit->text();
    const QString nickname = nicknameEdit->text();
    const std::optional<uint16_t> port = portFromText(portEdit->text());
    if (!port) {
        modals.okBox(this, QStringLiteral("Please enter a valid port number."));
        return;
    }
    const int protocol = std::max(0, protocolBox->currentIndex());
    servers.add(address.toStdString(), *port, nickname.toStdString(),
                serverProtocols()[size_t(protocol)].kind);
    done(kSaved);
}

}  // namespace gantrix
