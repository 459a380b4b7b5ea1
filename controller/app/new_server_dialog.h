#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "controller/engine/destination_kinds.h"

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

// A destination kind in the dialog's words (its descriptor's protocolText: "Renderer packets");
// the kind's own name for one not in `kinds`.
QString serverProtocolText(const std::string& kind, DestinationKinds kinds = destinationKinds());

// A server's row in the server box: its nickname, with its kind's tag after it when the kind has
// one ("Desk (OSC)", "Desk (OSC names)").
QString serverRowText(const ServerRecord& server, DestinationKinds kinds = destinationKinds());

// "Puppeteering Session...": asks for a new server's nickname, address, port and protocol (one
// choice per destination kind of `kinds`, in their order, the first chosen). "Save Server" stores
// the server in the server list and ends the dialog with kSaved; "Cancel" and Escape end it
// without storing anything.
class NewServerDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSaved = QDialog::Accepted;

    NewServerDialog(QWidget* parent, ServerList& servers, ModalInteraction& modals,
                    DestinationKinds kinds = destinationKinds());

public slots:
    // Handler of "Save Server": refuses a port that is not valid (the dialog stays open), otherwise
    // stores the server under the next number and ends the dialog.
    void saveServer();

private:
    ServerList& servers_;
    ModalInteraction& modals_;
    std::vector<const DestinationKind*> kinds_;  // the protocol box's rows
    QLineEdit* nicknameEdit_;                    // 1037
    QLineEdit* addressEdit_;                     // 1040
    QLineEdit* portEdit_;                        // 1038
    QComboBox* protocolBox_;                     // one row per kind
};

}  // namespace gantrix
