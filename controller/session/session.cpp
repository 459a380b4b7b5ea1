#include "controller/session/session.h"

#include <algorithm>
#include <cctype>

#include "controller/diag/log_folder.h"
#include "controller/engine/destination_kinds.h"
#include "controller/engine/packet_log_sink.h"

namespace gantrix {

namespace {

constexpr const char* kThisComputer = "127.0.0.1";

// The network sink resolves names to IPv4 addresses only, so "localhost" always reaches
// 127.0.0.1 and counts as that address.
std::string destinationHost(const std::string& host) {
    std::string lower = host;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "localhost" ? std::string(kThisComputer) : lower;
}

}  // namespace

Session::Session(std::vector<ControllerKind> kinds) : kinds_(std::move(kinds)) {}

Session::~Session() {
    // No polling thread may outlive the sinks and devices it uses.
    manager_.stop();
}

void Session::prepareSetting() {
    manager_.stop();
    links_.apply(LinkCommand::clear());
    history_.markSaved();  // nothing linked yet: nothing to lose
    controllers_.reset();
    parts_.clear();
    controllers_.build(kinds_);
    replaceDevices();
    replacePacketLog();
    setTargetNames(nullptr);
}

void Session::replaceDevices() {
    for (const auto& device : devices_) manager_.removeDevice(*device);
    devices_.clear();
    std::vector<DevicePresenceTracker::Seat> seats;
    for (const ControllerKind& kind : kinds_) {
        const int32_t type = kind.rows.empty() ? kNoController : kind.rows.front().type;
        for (int index = 0; index < kind.devices && kind.makeDevice; ++index) {
            if (auto device = kind.makeDevice(index)) {
                manager_.addDevice(*device);
                seats.push_back({type, index, device.get(), kind.probe, kind.probeOften});
                devices_.push_back(std::move(device));
            }
        }
    }
    presence_.reset(std::move(seats));
}

std::vector<PresenceChange> Session::refreshPresence() {
    return presence_.refresh(manager_, [this](int32_t type, int32_t id) {
        for (const auto& [row, entry] : controllers_.entries()) {
            if (entry.type == type && entry.id == id && entry.links > 0)
                return true;
        }
        return false;
    });
}

const DevicePresence* Session::rowPresence(int row) const {
    const ControllerEntry* entry = controllers_.find(row);
    return entry != nullptr ? presence_.presenceOf(entry->type, entry->id) : nullptr;
}

void Session::replacePacketLog() {
    if (packetLog_)
        manager_.removeSink(*packetLog_);
    packetLog_ = std::make_unique<PacketLogSink>(logFilePath("packetlog.txt"));
    manager_.addSink(*packetLog_);
}

bool Session::addServer(const std::string& host, uint16_t port, const std::string& kind) {
    const std::string destination = destinationHost(host);
    for (const Server& server : servers_) {
        if (server.destination == destination && server.port == port)
            return false;
    }
    std::unique_ptr<OutputSink> sink = makeDestination(kind, host, port);
    if (!sink)
        return false;
    sink->useTargetNames(targetNames_);
    Server added{kind, host, port, destination, std::move(sink)};
    manager_.addSink(*added.sink);
    servers_.push_back(std::move(added));
    return true;
}

void Session::setTargetNames(std::shared_ptr<const TargetNames> names) {
    targetNames_ = std::move(names);
    for (const Server& server : servers_) server.sink->useTargetNames(targetNames_);
}

bool Session::removeServer(const std::string& host, uint16_t port) {
    const std::string destination = destinationHost(host);
    const auto found = std::find_if(servers_.begin(), servers_.end(), [&](const Server& server) {
        return server.destination == destination && server.port == port;
    });
    if (found == servers_.end())
        return false;
    manager_.removeSink(*found->sink);
    servers_.erase(found);
    return true;
}

std::vector<std::pair<std::string, uint16_t>> Session::servers() const {
    std::vector<std::pair<std::string, uint16_t>> result;
    for (const Server& server : servers_) result.emplace_back(server.host, server.port);
    return result;
}

std::vector<Session::Destination> Session::destinations() const {
    std::vector<Destination> result;
    for (const Server& server : servers_) result.push_back({server.kind, server.host, server.port});
    return result;
}

std::vector<std::string> Session::linkReport() const {
    std::vector<std::string> lines;
    for (const auto& [key, target] : table_) {
        const int row = controllers_.rowOf(key);
        const std::string name = row >= 0 ? links_.controllerText(row)
                                          : "controller (" + std::to_string(key.type()) + "," +
                                                std::to_string(key.id()) + "," +
                                                std::to_string(key.channel()) + ")";
        lines.push_back("Link " + name + " => (" + std::to_string(target.a) + "," +
                        std::to_string(target.b) + "," + std::to_string(target.c) + ")");
    }
    return lines;
}

}  // namespace gantrix
