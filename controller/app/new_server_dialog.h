#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace gantrix {

class ModalInteraction;
class ServerList;
struct ServerRecord;

// The port typed in the new-server dialog: the decimal conversion of the text's leading number
// (leading blanks and a sign allowed). Only 1 to 65535 names a UDP port a server can listen on;
// anything else (no number, 0, negative, too large) is refused rather than wrapped to 16 bits,
// which would send to a different port than the one typed.
std::optional<uint16_t> portFromText(const QString& text);

// The protocols a new server can speak: the destination kind and the text the dialog offers.
struct ServerProtocol {
    const char* kind;
    const char* text;  // in the dialog
    const char* tag;   // after the nickname in the narrow server box; none for the renderer's
};
// "Renderer packets" (the default), "OSC" and "OSC, named addresses", in the dialog's order.
std::span<const ServerProtocol> serverProtocols();

// A destination kind in the dialog's words ("Renderer packets", "OSC", "OSC, named addresses");
// the kind's own name for one the dialog does not offer.
QString serverProtocolText(const std::string& kind);

// A server's row in the server box: its nickname, with the protocol after it when the server does
// not take the renderer's packets ("Desk (OSC)", "Desk (OSC names)").
QString serverRowText(const ServerRecord& server);

// "Puppeteering Session...": asks for a new server's nickname, address, port and protocol. "Save
// Server" stores the server in the server list and ends the dialog with kSaved; "Cancel" and Escape
// end it without storing anything.
class NewServerDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSaved = QDialog::Accepted;

    NewServerDialog(QWidget* parent, ServerList& servers, ModalInteraction& modals);

public slots:
    // Handler of "Save Server": refuses a port that is not valid (the dialog stays open), otherwise
    // stores the server under the next number and ends the dialog.
    void saveServer();

private:
    ServerList& servers;
    ModalInteraction& modals;
    QLineEdit* nicknameEdit;  // 1037
    QLineEdit* addressEdit;   // 1040
    QLineEdit* portEdit;      // 1038
    QComboBox* protocolBox;   // one row per serverProtocols() entry
};

}  // namespace gantrix
