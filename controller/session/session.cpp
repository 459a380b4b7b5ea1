/*
 * Runs one setting from preparation to stop. prepareSetting() ends a running session and rebuilds
 * rows, devices and packet log; start() adds devices for newly present or linked controllers and
 * then starts the input manager. devices_ and deviceSlots_ are parallel lists and have to change
 * together, and after such a change seatDevices() must give the presence tracker the new device
 * pointers. Kinds with names get their devices through syncNamedDevices, which can remake them,
 * the others through makeNumberedDevices, which only adds.
 */
#include "controller/session/session.h"

#include <algorithm>
#include <cstdio>

#include "controller/diag/log_folder.h"
#include "controller/diag/stream_writer.h"
#include "controller/engine/cycle_clock.h"
#include "controller/engine/packet_log_sink.h"
#include "controller/input/input_event.h"

namespace gantrix {

// Makes no devices yet; that waits for prepareSetting(). The observer is registered here so that
// links made later mark their device names.
Session::Session(std::vector<ControllerKind> kinds) : kinds_(std::move(kinds)) {
    links_.addObserver(linkedDevices_);
}

Session::~Session() {
    // No polling thread may outlive the sinks and devices it uses.
    manager_.stop();
    // linkedDevices_ is declared after links_ and so destroyed before it; leaving the list here
    // keeps links_ from referring to a destroyed observer.
    links_.removeObserver(linkedDevices_);
}

void Session::prepareSetting() {
    manager_.stop();
    links_.apply(LinkCommand::clear());
    history_.markSaved();  // nothing linked yet: nothing to lose
    controllers_.reset();
    parts_.clear();
    controllers_.build(kinds_);
    // Has to come before replaceDevices(), which passes this flag to each device it makes.
    unpluggedCentre_ = false;
    replaceDevices();
    replacePacketLog();
    setTargetNames(nullptr);
    arms_.clear();
}

std::string Session::armText(const TargetKey& target) const {
    for (const PartArm& arm : arms_) {
        if (arm.a == target.a && arm.b == target.b && arm.c == target.c)
            return overdubModeText(arm.mode);
    }
    return {};
}

std::vector<PartArm> Session::armsOf(const std::vector<MapRecord>& armedMaps) {
    std::vector<PartArm> arms;
    for (const MapRecord& map : armedMaps) {
        // Latch is set first because the result of readOverdubMode is not looked at: text it does
        // not know leaves the mode as it is here.
        PartArm arm{map.action, map.object, map.joint, OverdubMode::latch};
        readOverdubMode(map.arm, arm.mode);
        if (std::find(arms.begin(), arms.end(), arm) == arms.end())
            arms.push_back(arm);
    }
    return arms;
}

void Session::replaceDevices() {
    // The manager is given references while devices_ owns the devices, so each one must leave the
    // manager before clear() destroys it.
    for (const auto& device : devices_) manager_.removeDevice(*device);
    devices_.clear();
    deviceSlots_.clear();
    for (size_t k = 0; k < kinds_.size(); ++k) {
        const ControllerKind& kind = kinds_[k];
        if (kind.names) {
            // The names are refreshed first, because syncNamedDevices takes both the number of
            // devices and their names from them.
            kind.names->refresh();
            syncNamedDevices(k);
            continue;
        }
        const int present = kind.countPresent ? kind.countPresent() : 0;
        // The kind's own count is a minimum: with 3 devices in the kind and 1 present, 3 are made;
        // with 5 present, 5.
        makeNumberedDevices(k, std::max(kind.devices, present));
    }
    seatDevices();
}

bool Session::makeNumberedDevices(size_t k, int count) {
    const ControllerKind& kind = kinds_[k];
    count = std::min(count, DeviceNames::kMaxDevices);
    // `made` becomes one more than the highest number this kind already has. With devices 0 to 2
    // there and a count of 5, only 3 and 4 are made; a smaller count removes nothing.
    int made = 0;
    for (const DeviceSlot& slot : deviceSlots_) {
        if (slot.kind == k)
            made = std::max(made, slot.number + 1);
    }
    bool changed = false;
    for (int index = made; index < count && kind.makeDevice; ++index) {
        if (auto device = kind.makeDevice(index)) {
            device->setCentreWhenUnplugged(unpluggedCentre_);
            manager_.addDevice(*device);
            devices_.push_back(std::move(device));
            deviceSlots_.push_back({k, index, {}});
            changed = true;
        }
    }
    return changed;
}

void Session::makeDevicesForPresent() {
    bool changed = false;
    for (size_t k = 0; k < kinds_.size(); ++k) {
        const ControllerKind& kind = kinds_[k];
        if (!kind.countPresent || kind.names)
            continue;
        int count = kind.countPresent();
        // Links can ask for more than is plugged in: with 2 joysticks present and a linked row of
        // id 4, the count becomes 5, so that devices up to number 4 exist.
        for (const auto& [row, entry] : controllers_.entries()) {
            if (entry.type == kind.type && entry.links > 0)
                count = std::max(count, entry.id + 1);  // a linked device not there yet
        }
        // The call stands before `|| changed` so that it runs for each kind; the other way round,
        // the first change would skip the kinds after it.
        changed = makeNumberedDevices(k, count) || changed;
    }
    if (changed)
        seatDevices();
}

// Pairs devices_[at] with deviceSlots_[at] by position. The seats hold plain pointers to the
// devices, so they are out of date as soon as a device is destroyed.
void Session::seatDevices() {
    std::vector<DevicePresenceTracker::Seat> seats;
    for (size_t at = 0; at < devices_.size(); ++at) {
        const ControllerKind& kind = kinds_[deviceSlots_[at].kind];
        seats.push_back(
            {kind.type, deviceSlots_[at].number, devices_[at].get(), kind.probe, kind.probeOften});
    }
    presence_.reset(std::move(seats));
}

std::vector<PresenceChange> Session::refreshPresence() {
    // Several rows can belong to one device, so a single row with links is enough for the device
    // to count as linked.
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

bool Session::syncNamedDevices(size_t k) {
    const ControllerKind& kind = kinds_[k];
    if (!kind.makeDevice)
        return false;
    bool changed = false;
    // The names can number more devices than the kind asks for, since deviceNumberFor may have
    // given a number to an absent port.
    const int count = std::max(kind.devices, kind.names->count());
    for (int number = 0; number < count; ++number) {
        const std::string name = kind.names->nameOf(number);
        const auto slot =
            std::find_if(deviceSlots_.begin(), deviceSlots_.end(),
                         [&](const auto& s) { return s.kind == k && s.number == number; });
        // A device whose name is unchanged stays as it is. One made while its number had no name
        // is replaced once a stored link names it.
        if (slot != deviceSlots_.end() && slot->name == name)
            continue;
        std::unique_ptr<InputDevice> device = kind.makeDevice(number);
        changed = true;
        if (slot != deviceSlots_.end()) {
            // Made for another name (a stored link named the device): made again for its own.
            const size_t at = static_cast<size_t>(slot - deviceSlots_.begin());
            // Removed from the manager before the erase destroys it; the same position is then
            // erased from both lists to keep them in step.
            manager_.removeDevice(*devices_[at]);
            devices_.erase(devices_.begin() + static_cast<std::ptrdiff_t>(at));
            deviceSlots_.erase(deviceSlots_.begin() + static_cast<std::ptrdiff_t>(at));
        }
        if (!device)
            continue;
        device->setCentreWhenUnplugged(unpluggedCentre_);
        manager_.addDevice(*device);
        // A remade device goes to the end of the lists, so position does not tell its number; the
        // slot does.
        devices_.push_back(std::move(device));
        deviceSlots_.push_back({k, number, name});
    }
    return changed;
}

const ControllerKind* Session::namedKindOf(int type, size_t* index) const {
    for (size_t k = 0; k < kinds_.size(); ++k) {
        const ControllerKind& kind = kinds_[k];
        // Only the low bytes are compared, so a type given as -1 matches one given as 255.
        if (!kind.names || static_cast<uint8_t>(kind.type) != static_cast<uint8_t>(type))
            continue;
        if (index != nullptr)
            *index = k;
        return &kind;
    }
    return nullptr;
}

int Session::deviceNumberFor(int type, const std::string& name, int stored) {
    size_t k = 0;
    const ControllerKind* kind = namedKindOf(type, &k);
    if (kind == nullptr || name.empty())
        return stored;
    // numberFor may hand out a number that has no device yet, which is why the sync follows. With
    // "keys:out" at 0 and "pads:out" at 1, a link stored as "keys:out" 1 gets 0, while an absent
    // "gone:out" stored as 1 finds that number taken and gets 2.
    const int number = kind->names->numberFor(name, stored);
    if (syncNamedDevices(k))
        seatDevices();  // the tracker must not keep a device that was made again
    return number;
}

std::string Session::storedDeviceName(const InputKey& key) const {
    const ControllerKind* kind = namedKindOf(static_cast<int>(key.type()));
    return kind == nullptr ? std::string() : kind->names->storedName(static_cast<int>(key.id()));
}

// Reacts only to a link that was really made. Marking the device's number lets storedDeviceName()
// return its port name when the setting is saved; before that it gives an empty string.
void Session::LinkedDevices::linksChanged(const LinkChange& change) {
    if (change.outcome != LinkOutcome::linked)
        return;
    const ControllerEntry* entry = session_.controllers_.find(change.row);
    if (entry == nullptr || entry->type == kNoController)
        return;
    if (const ControllerKind* kind = session_.namedKindOf(entry->type))
        kind->names->markLinked(entry->id);
}

void Session::replacePacketLog() {
    destinations_.replacePacketLog(std::make_unique<PacketLogSink>(logFilePath("packetlog.txt")));
}

bool Session::addServer(const std::string& host, uint16_t port, const std::string& kind) {
    return destinations_.addServer(host, port, kind);
}

void Session::setTargetNames(std::shared_ptr<const TargetNames> names) {
    // A copy is kept for targetNames() and the same table goes to the destinations. Null, as
    // prepareSetting() passes it, takes the former scene's names away from both.
    targetNames_ = std::move(names);
    destinations_.useTargetNames(targetNames_);
}

bool Session::removeServer(const std::string& host, uint16_t port) {
    return destinations_.removeServer(host, port);
}

std::vector<std::pair<std::string, uint16_t>> Session::servers() const {
    std::vector<std::pair<std::string, uint16_t>> result;
    for (const Destination& server : destinations_.servers())
        result.emplace_back(server.host, server.port);
    return result;
}

std::vector<std::string> Session::linkReport() const {
    std::vector<std::string> lines;
    for (const auto& [key, target] : table_) {
        // A negative row means the list has no row for this key, so InputKey(9, 8, 7) is reported
        // as "controller (9,8,7)".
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

void Session::setUnpluggedCentre(bool centre) {
    unpluggedCentre_ = centre;
    for (const auto& device : devices_) device->setCentreWhenUnplugged(centre);
}

void Session::start() {
    // Devices are added only while the manager is neither running nor listening; otherwise the
    // present ones are kept as they are.
    if (!manager_.isRunning() && !manager_.isListening())
        makeDevicesForPresent();  // controllers plugged in since the setting was prepared
    // The manager's count runs on over sessions, so batchesSent() subtracts this value: after 120
    // earlier batches, a count of 125 reads as 5. It is taken before the manager starts, so that
    // the first batches are counted.
    batchesAtStart_ = manager_.activity().batchesSent();
    presence_.sessionStarting();
    // A refusal is only reported; the session starts all the same.
    realtimeRefused_ = realtimeSchedulingRefused();
    if (realtimeRefused_)
        printToStandardError("%s\n", kRealtimeRefusedNotice);
    manager_.start();
}

}  // namespace gantrix
