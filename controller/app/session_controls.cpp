/*
 * Ties the server box to the session's destinations and to the Start/Stop button. Choosing a row
 * runs chooseServer(), which makes its record a destination and remembers it; "Other..." first
 * gets a new record from a dialog. toggleSession() works only after a choice. Row n of the box
 * must be record n of servers_, with row 0 for "Other...", so both are cleared together and filled
 * in the same order.
 */
#include "controller/app/session_controls.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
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
    : serverBox_(box),
      sessionButton_(button),
      statusLine_(status),
      session_(sessionState),
      modals_(modalInteraction),
      dialogParent_(parent) {
    // activated() fires for the user's choices, not for setCurrentIndex(), so the code here can
    // move the selection without choosing a server.
    connect(&serverBox_, qOverload<int>(&QComboBox::activated), this,
            &SessionControls::chooseServer);
    connect(&sessionButton_, &QPushButton::clicked, this, &SessionControls::toggleSession);
}

SessionControls::~SessionControls() = default;

void SessionControls::refillServers(const std::string& nickname, const std::string& address,
                                    uint16_t port, bool offerSceneServer) {
    serverBox_.clear();
    servers_.clear();
    serverBox_.addItem(kOtherRow);
    servers_.add(kThisComputerAddress, kThisComputerPort, kThisComputerNickname);
    serverBox_.addItem(QString::fromLatin1(kThisComputerNickname));
    if (offerSceneServer) {
        const int number = servers_.add(address, port, nickname);
        serverBox_.addItem(QString::fromStdString(servers_.find(number)->nickname));
    }
    for (const ServerRecord& server : remembered_.added()) offer(server);
    // Row numbers from before the refill may now belong to other servers.
    chosenRow_ = -1;
    // The first item added to an empty box becomes current, which would leave "Other..." selected.
    serverBox_.setCurrentIndex(-1);
    if (const std::optional<ServerRecord> last = remembered_.lastChosen()) {
        offer(*last);
        // The server chosen last is chosen again, as the box shows it: Start sends to it.
        const int row = rowOf(last->address, last->port);
        // The list cuts an address to 127 characters; a longer one from the file is not found
        // again and gives -1.
        if (row > 0) {
            serverBox_.setCurrentIndex(row);
            // Moving the index emits no activated(), so the choice is made by hand.
            chooseServer(row);
        }
    }
    fitRows();
}

int SessionControls::rowOf(const std::string& address, uint16_t port) const {
    // The lowest number wins when two rows share an address and port.
    for (int number = 1; number <= servers_.lastServer(); ++number) {
        const ServerRecord* known = servers_.find(number);
        if (known != nullptr && known->address == address && known->port == port)
            return number;
    }
    return -1;
}

// The drop-down list is as wide as its longest row, so no nickname is cut there, and the box
// names its whole row in its tooltip where the narrow box cuts it.
void SessionControls::fitRows() {
    const QFontMetrics metrics(serverBox_.view()->font());
    int widest = 0;
    for (int row = 0; row < serverBox_.count(); ++row)
        widest = std::max(widest, metrics.horizontalAdvance(serverBox_.itemText(row)));
    // The scroll bar's width is added so that it does not cover the end of the longest row.
    serverBox_.view()->setMinimumWidth(widest + 4 * metrics.averageCharWidth() +
                                       serverBox_.view()->verticalScrollBar()->sizeHint().width());
    serverBox_.setToolTip(serverBox_.currentText());
}

void SessionControls::offer(const ServerRecord& server) {
    if (rowOf(server.address, server.port) > 0)
        return;
    const int number = servers_.add(server.address, server.port, server.nickname, server.kind);
    serverBox_.addItem(serverRowText(*servers_.find(number)));
}

std::string SessionControls::nameOf(const std::string& host, uint16_t port) const {
    const auto same = [](std::string a, std::string b) {
        for (std::string* text : {&a, &b}) {
            // tolower() is undefined for negative values, which a plain char can hold.
            for (char& c : *text)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (*text == "localhost")
                *text = "127.0.0.1";
        }
        return a == b;
    };
    // Two rows may name one place ("This Computer" and a scene's "localhost"): the row the user
    // chose names it.
    const ServerRecord* chosen = servers_.find(chosenRow_);
    // With chosenRow_ at -1 there is no such record, and the first matching row gives the name.
    if (chosen != nullptr && chosen->port == port && same(chosen->address, host))
        return chosen->nickname;
    for (int number = 1; number <= servers_.lastServer(); ++number) {
        const ServerRecord* known = servers_.find(number);
        if (known != nullptr && known->port == port && same(known->address, host))
            return known->nickname;
    }
    return {};
}

// The row stays in the box and the remembered servers stay as they are, so the server can be
// chosen again.
bool SessionControls::removeDestination(const std::string& host, uint16_t port) {
    const bool removed = session_.removeServer(host, port);
    if (removed)
        emit destinationsChanged();
    return removed;
}

void SessionControls::chooseServer(int row) {
    if (row < 0)
        return;
    if (serverBox_.itemText(row) == kOtherRow) {
        NewServerDialog dialog(dialogParent_, servers_, modals_);
        if (modals_.runDialog(dialog) != NewServerDialog::kSaved) {
            // The box goes on showing the server chosen before, not "Other...".
            serverBox_.setCurrentIndex(chosenRow_);
            return;
        }
        // The dialog was given servers_, and the record it saved is taken to be the one numbered
        // last.
        if (const ServerRecord* record = servers_.find(servers_.lastServer())) {
            // A copy, so the steps below do not depend on the record staying in servers_.
            const ServerRecord saved = *record;
            serverBox_.addItem(serverRowText(saved));
            fitRows();
            remembered_.add(saved);
            remembered_.setLastChosen(saved);
            // Chosen before it is a destination, so the destination goes by its name.
            chosenRow_ = servers_.lastServer();
            // Only the server entered here: no destination the user did not choose.
            registerSink(saved.address, saved.port, saved.kind);
            // The box shows the new server while the message waits for its OK.
            serverBox_.setCurrentIndex(servers_.lastServer());
            modals_.informationBox(dialogParent_, QString::fromStdString(saved.nickname) +
                                                      QStringLiteral(" added successfully."));
        } else {
            modals_.informationBox(dialogParent_, QStringLiteral("Somebody set up us the bomb!"));
        }
        serverBox_.setCurrentIndex(servers_.lastServer());
        serverBox_.update();
        chosenRow_ = servers_.lastServer();
        serverBox_.setToolTip(serverBox_.currentText());
        serverChosen_ = true;
        return;
    }
    if (const ServerRecord* record = servers_.find(row)) {
        chosenRow_ = row;  // before it is a destination, so the destination goes by its name
        // Adds to the earlier choices instead of replacing them: after rows 1 and 3 are chosen,
        // both are destinations unless one is removed.
        registerSink(record->address, record->port, record->kind);
        remembered_.setLastChosen(*record);
        serverBox_.setToolTip(serverBox_.currentText());
    } else {
        modals_.informationBox(dialogParent_,
                               QStringLiteral("Somebody really set up us the bomb!"));
    }
    serverChosen_ = true;
}

void SessionControls::toggleSession() {
    // Stays open once a server was chosen, even after a refill that leaves no row selected.
    if (!serverChosen_) {
        modals_.informationBox(dialogParent_,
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
    session_.start();
    // Packets flow from here on: the button and the status line say so before the box waits
    // for its OK.
    sessionButton_.setText(QStringLiteral("Stop Puppeteering"));
    // Set before the message box, which can process events while open: a stopSession() called then
    // must see a running session.
    sessionRunning_ = true;
    emit sessionStateChanged();
    // Row 1 is "This Computer", where the renderer has to be run by the user, hence the longer
    // text.
    if (serverBox_.currentIndex() == 1) {
        const QString text = QStringLiteral("Session Started, please run Thespar");
        statusLine_.setText(text);
        modals_.informationBox(dialogParent_, text);
    } else {
        statusLine_.setText(QStringLiteral("Session Started"));
        modals_.informationBox(dialogParent_, QStringLiteral("Session Started."));
    }
}

void SessionControls::stopSession() {
    // Lets callers stop without asking first; an idle session gets no new text and no signal.
    if (!sessionRunning_)
        return;
    session_.stop();
    statusLine_.setText(QStringLiteral("Session stopped."));
    sessionButton_.setText(QStringLiteral("Start Puppeteering"));
    sessionRunning_ = false;
    // Emitted last, so a listener that asks sessionRunning() gets the new state.
    emit sessionStateChanged();
}

std::vector<std::pair<std::string, uint16_t>> SessionControls::registeredSinks() const {
    // Read from the session itself, so servers that another object added to the same session
    // appear too.
    return session_.servers();
}

void SessionControls::registerSink(const std::string& host, uint16_t port,
                                   const std::string& kind) {
    // The signal follows the session's answer: if it reports nothing added, listeners are not told
    // of a change.
    if (session_.addServer(host, port, kind))
        emit destinationsChanged();
}

}  // namespace gantrix
