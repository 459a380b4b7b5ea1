#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "controller/engine/cycle_clock.h"
#include "controller/engine/destinations.h"
#include "controller/engine/device_presence_board.h"
#include "controller/engine/event_watch.h"
#include "controller/engine/frame.h"
#include "controller/engine/frame_source.h"
#include "controller/engine/live_values.h"
#include "controller/engine/mapping_table.h"
#include "controller/engine/poll_wakeup.h"
#include "controller/engine/send_pacing.h"
#include "controller/engine/session_activity.h"
#include "controller/input/input_device.h"

namespace gantrix {

// Runs puppeteering sessions: a polling thread that asks every registered device for its new
// events, traces each one, translates the linked ones through the mapping table, lets every frame
// source add its records and hands the frame to the session's destinations.
//
// By default (SendPacing) the thread sleeps until a device wakes it (InputDevice::wakeOnInput),
// polling the devices that cannot every millisecond, and sends a change at once when the minimum
// interval has passed since the previous datagram, else at the interval's end with every change
// that came meanwhile; it also wakes when a frame source says its next records are due. With a
// fixed cycle it polls every 10 ms on absolute deadlines and sends what each cycle found.
//
// Devices and frame sources are not owned. They can be added and removed at any time from the
// window thread; once remove*() returns, the polling thread never touches the object again, so
// its owner may destroy it. All public operations are called on the window thread (never on the
// polling thread, whose cycle a removal waits for).
class InputManager {
public:
    // `destinations` get every session's frames; `time` paces the cycles (tests give their own).
    InputManager(MappingTable& mappingTable, Destinations& destinations,
                 CycleTime& time = monotonicCycleTime());
    // Ends a running session first, so no polling thread outlives the manager.
    ~InputManager();
    InputManager(const InputManager&) = delete;
    InputManager& operator=(const InputManager&) = delete;

    // Appends a device; it is polled from the next cycle on, started from the next session on.
    // Returns the number of devices now registered.
    int addDevice(InputDevice& device);
    // Appends a frame source; it is asked from the next session cycle on.
    void addSource(FrameSource& source);

    // Takes a device out. During a session, a device the session started is stopped on the polling
    // thread first; the call waits for that (at most one cycle). False when it was not registered.
    bool removeDevice(InputDevice& device);
    // Takes a frame source out. While the polling thread runs, the call waits for its cycle (at
    // most one). False when it was not registered.
    bool removeSource(FrameSource& source);

    int deviceCount() const;

    // The pacing of the sessions started from now on; without it, the process's sendPacing().
    void usePacing(SendPacing pacing);

    // Starts a session (ending a running one first). When the thread cannot be created the manager
    // stays idle.
    void start();
    // Ends the session (or the polling without one, whatever its reasons) after the cycle in
    // progress and waits until every sink is closed, every device stopped and every log line
    // queued so far written. Does nothing when idle.
    void stop();

    bool isRunning() const { return thread_.joinable() && !listenOnly_; }

    // Why the devices are polled without a session: learning a link, showing live values. Each
    // asker starts and stops its own reason, so one ending does not end the other's polling.
    enum class ListenFor : unsigned { learning = 1u << 0, liveValues = 1u << 1 };

    // Polls the devices without a session, for `reason`: devices start (quietly: see
    // InputDevice::setLogging) and are polled every 10 ms, the live values and an event watch
    // see their readings, but no destination opens, nothing is traced and nothing is sent. start()
    // turns it into a session. While a session runs, only the reason is noted.
    void startListening(ListenFor reason);
    // Drops `reason`; polling without a session ends when no reason is left.
    void stopListening(ListenFor reason);
    bool isListening() const { return thread_.joinable() && listenOnly_; }

    // Installs the watch every cycle's readings are shown to (null: none). Once this returns, the
    // polling thread never calls the former watch again.
    void setEventWatch(EventWatch* watch);

    // The batches the sessions sent, as the polling thread publishes them for the window.
    const SessionActivity& activity() const { return activity_; }
    // The latest reading of every controller while the devices are polled (a session or
    // listening), as the polling thread publishes them for the window.
    const LiveValues& liveValues() const { return live_; }
    // The devices' presence as the polling thread found it (while a session runs or the manager
    // listens); cleared at every start. A session also writes each change to the debug log.
    const DevicePresenceBoard& devicePresence() const { return presence_; }

private:
    struct DeviceSlot {
        InputDevice* device = nullptr;
        bool started = false;          // started by the running session; stopped at its end
        bool leaving = false;          // removal asked for; the polling thread lets it go
        bool presenceShown = false;    // `shownPresence` was published during this run
        bool wakes = false;            // the device wakes the polling thread (else it is polled)
        DevicePresence shownPresence;  // the device's presence as published last
    };
    struct SourceSlot {
        FrameSource* source = nullptr;
        bool leaving = false;  // removal asked for; the polling thread lets it go
    };

    void pollingThread();
    // One poll of the devices (those that wake the thread only when `wakingToo`): the readings
    // are appended to `events`, shown to the watch and the live values (with the resting values
    // on the run's first poll). Returns whether a device must be polled again without waking the
    // thread.
    bool pollDevices(EventList& events, EventList& resting, bool& firstPoll, bool wakingToo);
    // Adds the sources' records and hands a frame with records to the destinations. Returns
    // whether it was sent.
    bool sendFrame(Frame& frame);
    void runFixedCycles();
    void runOnInput(std::chrono::nanoseconds minInterval);
    void showToWatch(const EventList& events);
    // Under deviceLock_: the values the continuous controls hold now.
    void collectCurrentValues(EventList& values) const;
    void startSession();
    void endSession();
    // Polling thread, under deviceLock_: stops the devices marked as leaving and drops them (and
    // the leaving frame sources), then wakes the waiting remove*() call. Returns whether a device
    // was let go.
    bool releaseLeavingDevices();
    // Polling thread, under deviceLock_: publishes the devices' presence when it changed.
    void notePresence(bool devicesLeft);
    // Polling thread, under deviceLock_: the sources' records for the parts no live record of the
    // frame drives.
    void addSourceRecords(Frame& frame);
    // Polling thread: the earliest time a frame source has records next (FrameSource::nextDueAt).
    std::optional<int64_t> nextSourceDue() const;

    MappingTable& mappingTable_;
    Destinations& destinations_;  // guards itself (see destinations.h)
    CycleTime& time_;

    // guards devices_, sources_, devicesInSession_ and the watch; never held while the
    // destinations' guard is taken
    mutable std::mutex deviceLock_;
    std::condition_variable deviceReleased_;  // with deviceLock_: a leaving device was let go
    std::vector<DeviceSlot> devices_;         // registration order
    std::vector<SourceSlot> sources_;         // registration order
    bool devicesInSession_ = false;           // the polling thread owns the slots' start/stop
    EventWatch* watch_ = nullptr;             // shown every cycle's readings
    bool watchFresh_ = false;                 // the watch has not been told the resting values

    std::thread thread_;  // the polling thread while a session runs (window thread only)
    // Whether the thread only listens: written by the window thread only while no polling thread
    // runs, so the thread's creation orders it before every read there.
    bool listenOnly_ = false;
    unsigned listenReasons_ = 0;        // ListenFor bits; window thread only
    std::atomic<bool> running_{false};  // written by the window thread, read by the polling thread
    std::optional<SendPacing>
        pacing_;  // under deviceLock_; the polling thread reads it at its start
    PollWakeup
        wakeup_;  // the devices' threads and the window thread wake, the polling thread waits
    SessionActivity activity_;      // guards itself (see session_activity.h)
    LiveValues live_;               // guards itself (see live_values.h)
    DevicePresenceBoard presence_;  // guards itself (see device_presence_board.h)
};

}  // namespace gantrix
