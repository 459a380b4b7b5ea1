#include "controller/engine/input_manager.h"

#include <chrono>
#include <cstdio>
#include <system_error>

#include "controller/engine/polling_cycle.h"

namespace gantrix {

namespace {
constexpr auto kCyclePause = std::chrono::milliseconds(10);
}

InputManager::InputManager(MappingTable& table) : mappingTable(table) {}

InputManager::~InputManager() { stop(); }

int InputManager::addDevice(InputDevice& device) {
    std::lock_guard lock(deviceLock);
    devices.push_back(&device);
    return static_cast<int>(devices.size());
}

int InputManager::addSink(OutputSink& sink) {
    std::lock_guard lock(sinkLock);
    sinks.push_back(&sink);
    return static_cast<int>(sinks.size());
}

void InputManager::start() {
    if (thread_.joinable()) stop();
    running = true;  // raised before the thread can test it
    try {
        thread_ = std::thread(&InputManager::pollingThread, this);
    } catch (const std::system_error&) {
        running = false;
    }
}

void InputManager::stop() {
    if (!thread_.joinable()) return;
    running = false;
    thread_.join();
}

void InputManager::pollingThread() {
    // The devices and sinks listed now take part in this whole session; ones registered later wait
    // for the next session (devices are polled, but not started or stopped, from the next cycle).
    size_t deviceCount = 0;
    size_t sinkCount = 0;
    {
        std::lock_guard lock(deviceLock);
        deviceCount = devices.size();
    }
    {
        std::lock_guard lock(sinkLock);
        sinkCount = sinks.size();
    }

    {
        std::lock_guard lock(deviceLock);
        for (size_t i = 0; i < deviceCount; ++i) devices[i]->start();
    }
    {
        std::lock_guard lock(sinkLock);
        for (size_t i = 0; i < sinkCount; ++i) sinks[i]->open();
    }

    do {
        EventList events;
        Batch batch;
        {
            std::lock_guard lock(deviceLock);
            for (InputDevice* device : devices) device->poll(events);
        }
        // Every event is traced, linked or not; the cycle's lines go to the file in one append.
        traceEvents(events);
        for (const InputEvent& event : events) translateEvent(event, mappingTable, batch);
        if (!batch.empty()) {
            {
                std::lock_guard lock(sinkLock);
                for (size_t i = 0; i < sinkCount; ++i) sinks[i]->send(batch);
            }
            BatchCounter::printAndAdvance();
        }
        std::this_thread::sleep_for(kCyclePause);
    } while (running);

    {
        std::lock_guard lock(sinkLock);
        for (size_t i = 0; i < sinkCount; ++i) sinks[i]->close();
    }
    {
        std::lock_guard lock(deviceLock);
        for (size_t i = 0; i < deviceCount; ++i) devices[i]->stop();
    }
}

}  // namespace gantrix
