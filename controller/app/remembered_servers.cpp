/*
 * Keeps server records in an INI file, as an array "added" and a group "last" that share
 * readRecord() and writeRecord(). Each read or write opens its own QSettings on file_, so no
 * records are cached here, and changes are flushed at the latest when that object goes at the end
 * of the call. Address and port identify a server; its name and kind may change.
 */
#include "controller/app/remembered_servers.h"

#include <QSettings>
#include <QStandardPaths>

#include "controller/engine/destination_kinds.h"

namespace gantrix {

namespace {

// A kind this build does not know (an older or edited file) reads as the default kind.
std::string knownKind(const std::string& kind) {
    return findDestinationKind(destinationKinds(), kind) != nullptr ? kind
                                                                    : defaultDestinationKind().id;
}

// Reads relative to the group or array index the caller has entered; a missing address or port
// comes back empty or 0, which callers take as no record.
ServerRecord readRecord(const QSettings& settings) {
    return {settings.value(QStringLiteral("address")).toString().toStdString(),
            static_cast<uint16_t>(settings.value(QStringLiteral("port")).toUInt()),
            settings.value(QStringLiteral("name")).toString().toStdString(),
            knownKind(settings.value(QStringLiteral("kind")).toString().toStdString())};
}

void writeRecord(QSettings& settings, const ServerRecord& server) {
    settings.setValue(QStringLiteral("address"), QString::fromStdString(server.address));
    settings.setValue(QStringLiteral("port"), server.port);
    settings.setValue(QStringLiteral("name"), QString::fromStdString(server.nickname));
    settings.setValue(QStringLiteral("kind"), QString::fromStdString(server.kind));
}

bool sameServer(const ServerRecord& a, const ServerRecord& b) {
    return a.address == b.address && a.port == b.port;
}

}  // namespace

RememberedServers::RememberedServers()
    : file_(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
            QStringLiteral("/gantrix/servers.conf")) {}

std::vector<ServerRecord> RememberedServers::added() const {
    QSettings settings(file_, QSettings::IniFormat);
    std::vector<ServerRecord> servers;
    const int count = settings.beginReadArray(QStringLiteral("added"));
    for (int index = 0; index < count; ++index) {
        settings.setArrayIndex(index);
        const ServerRecord server = readRecord(settings);
        // A skipped entry is also missing from the list that the next add() writes back.
        if (!server.address.empty() && server.port != 0)
            servers.push_back(server);
    }
    settings.endArray();
    return servers;
}

void RememberedServers::add(const ServerRecord& server) {
    std::vector<ServerRecord> servers = added();
    bool updated = false;
    for (ServerRecord& known : servers) {
        if (sameServer(known, server)) {
            // Replaced in place, so the order stays: with A on port 6000 and B on 7000 at one
            // address, adding C on 7000 gives A, C.
            known = server;
            updated = true;
        }
    }
    if (!updated)
        servers.push_back(server);
    QSettings settings(file_, QSettings::IniFormat);
    // The whole array is rewritten with its size, so the stored count fits even if the list became
    // shorter.
    settings.beginWriteArray(QStringLiteral("added"), static_cast<int>(servers.size()));
    for (size_t index = 0; index < servers.size(); ++index) {
        settings.setArrayIndex(static_cast<int>(index));
        writeRecord(settings, servers[index]);
    }
    settings.endArray();
}

std::optional<ServerRecord> RememberedServers::lastChosen() const {
    QSettings settings(file_, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("last"));
    const ServerRecord server = readRecord(settings);
    // Nothing chosen yet looks the same as a damaged record: both give no server.
    if (server.address.empty() || server.port == 0)
        return std::nullopt;
    return server;
}

void RememberedServers::setLastChosen(const ServerRecord& server) {
    QSettings settings(file_, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("last"));
    writeRecord(settings, server);
}

}  // namespace gantrix
