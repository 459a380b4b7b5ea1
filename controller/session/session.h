#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controller/engine/destination_health.h"
#include "controller/engine/destination_kinds.h"
#include "controller/engine/destinations.h"
#include "controller/engine/input_manager.h"
#include "controller/engine/mapping_table.h"
#include "controller/engine/output_sink.h"
#include "controller/engine/target_names.h"
#include "controller/files/settings_info.h"
#include "controller/input/controller_kind.h"
#include "controller/mapping/part_table.h"
#include "controller/session/controller_list.h"
#include "controller/session/device_presence_tracker.h"
#include "controller/session/link_history.h"
#include "controller/session/links.h"
#include "controller/takes/take_player.h"

namespace gantrix {

class PacketLogSink;

// One puppeteering session and everything it runs on: the links (mapping table, controller rows,
// parts), the input manager with its polling thread, the devices behind the rows and the
// destinations every batch goes to (the packet log and the chosen servers). The window and
// `gantrix --headless` both work through it, so the two run the same code.
//
// Window thread only (the main thread in headless mode); the polling thread belongs to the input
// manager.
class Session {
public:
    explicit Session(std::vector<ControllerKind> kinds);
    // Ends a running session before the devices and destinations it uses go away.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Gets ready for a show setting (New, Open, a headless start): ends a running session, forgets
    // every link and part (and their history), rebuilds the controller rows from the kinds and
    // replaces the devices behind them, opens a fresh packet log for the next sessions and forgets
    // the former scene's named addresses.
    void prepareSetting();

    // Adds a destination server unless one with the same host and port is there already, of any
    // kind (see Destinations::addServer). Returns whether a destination was added.
    // `kind` names the destination kind (destination_kinds.h); the default kind, the renderer's
    // own packets, when not given.
    bool addServer(const std::string& host, uint16_t port,
                   const std::string& kind = defaultDestinationKind().id);
    // The named addresses of the current scene's targets, for the destinations that send by name
    // (given to those there and to those added later; each takes them at its next session start).
    void setTargetNames(std::shared_ptr<const TargetNames> names);
    // The names given last since the last prepareSetting(); null when none.
    const TargetNames* targetNames() const { return targetNames_.get(); }
    // Takes a destination server out (also during a session). Returns whether there was one.
    bool removeServer(const std::string& host, uint16_t port);
    // The destination servers, as given, in the order they were added.
    std::vector<std::pair<std::string, uint16_t>> servers() const;
    // The same servers with the kind each is sent to in.
    using Destination = ServerDestination;
    std::vector<Destination> destinations() const { return destinations_.servers(); }
    // The packets a destination sent over its sessions and its last failure; null when the
    // session has no such destination (or its kind keeps no count).
    const DestinationHealth* destinationHealth(const std::string& host, uint16_t port) const {
        return destinations_.health(host, port);
    }
    // The packet log of the current setting; null before the first prepareSetting().
    const PacketLogSink* packetLog() const { return destinations_.packetLog(); }
    // Every sink the session's frames go to (the packet log, the servers, and any other sink
    // added here: a preview, a recorder, a test's sink).
    Destinations& destinationList() { return destinations_; }

    // Whether the parts of a joystick unplugged during a session return to their centre once
    // (the setting's unplugged="centre") rather than hold their last values (the default). Told
    // to every device, those made later too; prepareSetting() goes back to the default.
    void setUnpluggedCentre(bool centre);
    bool unpluggedCentre() const { return unpluggedCentre_; }

    // Starts the session, first making a device for each controller plugged in since the setting
    // was prepared or linked (joysticks beyond those made then); when real-time scheduling is
    // refused, says so on standard error (kRealtimeRefusedNotice) and realtimeRefused() tells the
    // window.
    void start();
    // Whether the last start found real-time scheduling refused.
    bool realtimeRefused() const { return realtimeRefused_; }
    // The batches sent by the current (or last) session.
    uint64_t batchesSent() const { return manager_.activity().batchesSent() - batchesAtStart_; }
    void stop() { manager_.stop(); }
    bool isRunning() const { return manager_.isRunning(); }

    // Takes in whether the devices are there (from the polling thread, or a look between
    // sessions) and returns what changed since the last call, with the linked devices missing at
    // a session's start. Called a few times a second by the window (and the headless mode).
    std::vector<PresenceChange> refreshPresence();
    // The presence of the device behind a row; null when nothing is known of it (no device, or
    // one that cannot tell).
    const DevicePresence* rowPresence(int row) const;
    // The device number under which a stored link of device `type` is linked now: for a kind
    // whose devices are found by name (MIDI ports), the device of the stored name, made for it
    // when the setting has none yet (DeviceNames::numberFor); else, or without a name, `stored`.
    int deviceNumberFor(int type, const std::string& name, int stored);
    // The device name a link stores in the setting file; empty for none.
    std::string storedDeviceName(const InputKey& key) const;

    // What the session links, one line per mapping-table entry in key order:
    // "Link <controller row text> => (a,b,c)", naming an unknown controller by its key bytes.
    std::vector<std::string> linkReport() const;

    // The parts armed for overdubs and their modes, kept with the setting (a map's "arm"
    // attribute); none after prepareSetting(). Without arms, live input latches what it touches.
    void setArms(std::vector<PartArm> arms) { arms_ = std::move(arms); }
    const std::vector<PartArm>& arms() const { return arms_; }
    // The target's arm as a setting stores it ("touch"); empty when it is not armed.
    std::string armText(const TargetKey& target) const;
    // The arms of a setting's armed maps (an unknown mode counts as latch, the default).
    static std::vector<PartArm> armsOf(const std::vector<MapRecord>& armedMaps);

    Links& links() { return links_; }
    // Undo and redo of link changes, and whether the links differ from the saved setting.
    LinkHistory& linkHistory() { return history_; }
    const Links& links() const { return links_; }
    const MappingTable& mappingTable() const { return table_; }
    MappingTable& mappingTable() { return table_; }
    ControllerList& controllers() { return controllers_; }
    PartTable& parts() { return parts_; }
    InputManager& inputManager() { return manager_; }
    const std::vector<ControllerKind>& kinds() const { return kinds_; }
    // The devices of the current setting, in kind order, then those made for ports that stored
    // links named after the setting was prepared.
    const std::vector<std::unique_ptr<InputDevice>>& devices() const { return devices_; }

private:
    // What a device was made for: its kind (position in kinds_), number and name.
    struct DeviceSlot {
        size_t kind = 0;
        int number = 0;
        std::string name;
    };
    // Marks the devices of the links made in this setting, whose links then store their names.
    class LinkedDevices : public LinksObserver {
    public:
        explicit LinkedDevices(Session& session) : session_(session) {}
        void linksChanged(const LinkChange& change) override;

    private:
        Session& session_;
    };

    void replaceDevices();
    // Makes the devices of a named kind its names number and it lacks, and makes again those
    // whose name changed; whether it made or remade any.
    bool syncNamedDevices(size_t kind);
    // Makes the devices 0 .. count - 1 of a kind numbered for good that are not made yet; true
    // when it made one.
    bool makeNumberedDevices(size_t kind, int count);
    // A device for each controller of a kind that counts them that is present now or linked.
    void makeDevicesForPresent();
    const ControllerKind* namedKindOf(int type, size_t* index = nullptr) const;
    // Tells the presence tracker the devices there are now (after they were made or remade).
    void seatDevices();
    void replacePacketLog();

    std::vector<ControllerKind> kinds_;
    MappingTable table_;
    ControllerList controllers_;
    PartTable parts_;
    Links links_{table_, controllers_, parts_};
    LinkHistory history_{links_};
    LinkedDevices linkedDevices_{*this};
    Destinations destinations_;
    // Declared after everything it reads, so it is destroyed (and its thread stopped) first.
    InputManager manager_{table_, destinations_};
    std::vector<std::unique_ptr<InputDevice>> devices_;
    DevicePresenceTracker presence_;
    std::vector<DeviceSlot> deviceSlots_;  // one per device, in the same order
    uint64_t batchesAtStart_ = 0;
    bool realtimeRefused_ = false;
    bool unpluggedCentre_ = false;
    std::shared_ptr<const TargetNames> targetNames_;
    std::vector<PartArm> arms_;
};

}  // namespace gantrix
