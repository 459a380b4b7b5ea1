#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "controller/engine/mapping_table.h"
#include "controller/engine/output_sink.h"
#include "controller/input/input_device.h"

namespace gantrix {

// Runs puppeteering sessions: a polling thread that every 10 ms asks every registered device for
// its new events, traces each one, translates the linked ones through the mapping table and hands
// the cycle's batch to every registered sink.
//
// Registered devices and sinks are not owned and never removed; their owner keeps them alive for
// the manager's whole life. All public operations are called on the window thread.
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

    // Starts a session (ending a running one first). When the thread cannot be created the manager
    // stays idle.
    void start();
    // Ends the session after the cycle in progress and waits until every sink is closed and every
    // device stopped. Does nothing when idle.
    void stop();

    bool isRunning() const { return thread_.joinable(); }

private:
    void pollingThread();

    MappingTable& mappingTable;

    std::mutex deviceLock;               // guards devices
    std::vector<InputDevice*> devices;   // registration order; only grows
    std::mutex sinkLock;                 // guards sinks; never held together with deviceLock
    std::vector<OutputSink*> sinks;      // registration order; only grows

    std::thread thread_;                 // the polling thread while a session runs (window thread only)
    std::atomic<bool> running{false};    // written by the window thread, read by the polling thread
};

}  // namespace gantrix
