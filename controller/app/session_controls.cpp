#include "controller/app/session_controls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cctype>

#include "controller/app/modal_interaction.h"
#include "controller/app/new_server_dialog.h"
#include "controller/app/program_settings.h"
#include "controller/session/session.h"

namespace gantrix {

namespace {
const QString kOtherRow = QStringLiteral("Other...");
}

SessionControls::SessionControls(QComboBox& box, QPushButton& button, QLineEdit& status,
                                 Session& sessionState, ModalInteraction& modalInteraction,
                                 QWidget* parent)
    : serverBox(box),
      sessionButton(button),
      statusLine(status),
      session(sessionState),
      modals(modalInteraction),
      dialogParent(parent) {
    connect(&serverBox, qOverload<int>(&QComboBox::activated), this,
            &SessionControls::chooseServer);
    connect(&sessionButton, &QPushButton::clicked, this, &SessionControls::toggleSession);
}

SessionControls::~SessionControls() = default;

void SessionControls::refillServers(const std::string& nickname, const std::string& address,
                                    uint16_t port, bool offerSceneServer) {
    serverBox.clear();
    servers_.clear();
    serverBox.addItem(kOtherRow);
    servers_.add(kThisComputerAddress, kThisComputerPort, kThisComputerNickname);
    serverBox.addItem(QString::fromLatin1(kThisComputerNickname));
    if (offerSceneServer) {
        const int number = servers_.add(address, port, nickname);
        serverBox.addItem(QString::fromStdString(servers_.find(number)->nickname));
    }
    for (const ServerRecord& server : remembered_.added()) offer(server);
    if (const std::optional<ServerRecord> last = remembered_.lastChosen())
        offer(*last);
    serverBox.setCurrentIndex(-1);
}

void SessionControls::offer(const ServerRecord& server) {
    for (int number = 1; number <= servers_.lastServer(); ++number) {
        const ServerRecord* known = servers_.find(number);
        if (known != nullptr && known->address == server.address && known->port == server.port)
            return;
    }
    const int number = servers_.add(server.address, server.port, server.nickname, server.kind);
    serverBox.addItem(serverRowText(*servers_.find(number)));
}

std::string SessionControls::nameOf(const std::string& host, uint16_t port) const {
    const auto same = [](std::string a, std::string b) {
        for (std::string* text : {&a, &b}) {
            for (char& c : *text)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (*text == "localhost")
                *text = "127.0.0.1";
        }
        return a == b;
    };
    for (int number = 1; number <= servers_.lastServer(); ++number) {
        const ServerRecord* known = servers_.find(number);
        if (known != nullptr && known->port == port && same(known->address, host))
            return known->nickname;
    }
    return {};
}

bool SessionControls::removeDestination(const std::string& host, uint16_t port) {
    const bool removed = session.removeServer(host, port);
    if (removed)
        emit destinationsChanged();
    return removed;
}

void SessionControls::chooseServer(int row) {
    if (row < 0)
        return;
    if (serverBox.itemText(row) == kOtherRow) {
        NewServerDialog dialog(dialogParent, servers_, modals);
        if (modals.runDialog(dialog) != NewServerDialog::kSaved)
            return;
        if (const ServerRecord* record = servers_.find(servers_.lastServer())) {
            const ServerRecord saved = *record;
            serverBox.addItem(serverRowText(saved));
            remembered_.add(saved);
            remembered_.setLastChosen(saved);
            registerSink(saved.address, saved.port, saved.kind);
            registerSink(kDefaultServerHost, kDefaultServerPort, "udp");
            modals.informationBox(dialogParent, QString::fromStdString(saved.nickname) +
                                                    QStringLiteral(" added successfully."));
        } else {
            modals.informationBox(dialogParent, QStringLiteral("Somebody set up us the bomb!"));
        }
        serverBox.setCurrentIndex(servers_.lastServer());
        serverBox.update();
        serverChosen_ = true;
        return;
    }
    if (const ServerRecord* record = servers_.find(row)) {
        registerSink(record->address, record->port, record->kind);
        remembered_.setLastChosen(*record);
    } else {
        modals.informationBox(dialogParent, QStringLiteral("Somebody really set up us the bomb!"));
    }
    serverChosen_ = true;
}

void SessionControls::toggleSession() {
    if (!serverChosen_) {
        modals.informationBox(dialogParent,
                              QStringLiteral("Have you made all the mappings you want\n"
                                             "using the Model Mappings window?\n\n"
                                             "Also, please select a server or enter a\n"
                                             "new one using the box on the left"));
        return;
    }
    if (sessionRunning_) {
        stopSession();
        return;
    }
    session.start();
    if (serverBox.currentIndex() == 1) {
        const QString text = QStringLiteral("Session Started, please run Thespar");
        statusLine.setText(text);
        modals.informationBox(dialogParent, text);
    } else {
        statusLine.setText(QStringLiteral("Session Started"));
        modals.informationBox(dialogParent, QStringLiteral("Session Started."));
    }
    sessionButton.setText(QStringLiteral("Stop Puppeteering"));
    sessionRunning_ = true;
}

void SessionControls::stopSession() {
    if (!sessionRunning_)
        return;
    session.stop();
    statusLine.setText(QStringLiteral("Session stopped."));
    sessionButton.setText(QStringLiteral("Start Puppeteering"));
    sessionRunning_ = false;
}

std::vector<std::pair<std::string, uint16_t>> SessionControls::registeredSinks() const {
    return session.servers();
}

void SessionControls::registerSink(const std::string& host, uint16_t port,
                                   const std::string& kind) {
    if (session.addServer(host, port, kind))
        emit destinationsChanged();
}

}  // namespace gantrix
