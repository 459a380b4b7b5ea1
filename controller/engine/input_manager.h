#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "controller/engine/mapping_table.h"
#include "controller/engine/output_sink.h"
#include "controller/input/input_device.h"

namespace gantrix {

// Runs puppeteering sessions: a polling thread that every 10 ms (on absolute deadlines) asks every
// registered device for its new events, traces each one, translates the linked ones through the
// mapping table and hands the cycle's batch to every sink opened for the session.
//
// Devices and sinks are not owned. They can be added and removed at any time from the window
// thread; once remove*() returns, the polling thread never touches the object again, so its owner
// may destroy it. All public operations are called on the window thread (never on the polling
// thread, whose cycle a removal waits for).
class InputManager {
public:
    explicit InputManager(MappingTable& mappingTable);
    // Ends a running session first, so no polling thread outlives the manager.
    ~InputManager();
    InputManager(const InputManager&) = delete;
    InputManager& operator=(const InputManager&) = delete;

    // Appends a device; it is polled from the next cycle on, started from the next session on.
    // Returns the number of devices now registered.
    int addDevice(InputDevice& device);
    // Appends a sink; it takes part from the next session on. Returns the number of sinks.
    int addSink(OutputSink& sink);

    // Takes a device out. During a session, a device the session started is stopped on the polling
    // thread first; the call waits for that (at most one cycle). False when it was not registered.
    bool removeDevice(InputDevice& device);
    // Takes a sink out. During a session, a sink the session opened is closed on the polling
    // thread first; the call waits for that (at most one cycle). False when it was not registered.
    bool removeSink(OutputSink& sink);

    int deviceCount() const;
    int sinkCount() const;

    // Starts a session (ending a running one first). When the thread cannot be created the manager
    // stays idle.
    void start();
    // Ends the session after the cycle in progress and waits until every sink is closed, every
    // device stopped and every log line queued so far written. Does nothing when idle.
    void stop();

    bool isRunning() const { return thread_.joinable(); }

private:
    struct DeviceSlot {
        InputDevice* device = nullptr;
        bool started = false;  // started by the running session; stopped at its end
        bool leaving = false;  // removal asked for; the polling thread lets it go
    };
    struct SinkSlot {
        OutputSink* sink = nullptr;
        bool open = false;  // opened by the running session: only open sinks take part
        bool leaving = false;
    };

    void pollingThread();
    void startSession();
    void endSession();
    // Polling thread, under the respective lock: stops or closes the slots marked as leaving and
    // drops them, then wakes the waiting remove*() call.
    void releaseLeavingDevices();
    void releaseLeavingSinks();

    MappingTable& mappingTable;

    // guards devices and devicesInSession; never held together with sinkLock
    mutable std::mutex deviceLock;
    std::condition_variable deviceReleased;  // with deviceLock: a leaving device was let go
    std::vector<DeviceSlot> devices;         // registration order
    bool devicesInSession = false;           // the polling thread owns the slots' start/stop

    mutable std::mutex sinkLock;           // guards sinks and sinksInSession
    std::condition_variable sinkReleased;  // with sinkLock: a leaving sink was let go
    std::vector<SinkSlot> sinks;           // registration order
    bool sinksInSession = false;

    std::thread thread_;  // the polling thread while a session runs (window thread only)
    std::atomic<bool> running{false};  // written by the window thread, read by the polling thread
};

}  // namespace gantrix
