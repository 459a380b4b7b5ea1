#include "controller/engine/input_manager.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "controller/diag/stream_writer.h"
#include "controller/diag/trace.h"
#include "controller/engine/cycle_clock.h"
#include "controller/engine/polling_cycle.h"

namespace gantrix {

namespace {
constexpr auto kCyclePeriod = std::chrono::milliseconds(10);
}

InputManager::InputManager(MappingTable& table) : mappingTable(table) {}

InputManager::~InputManager() {
    stop();
}

int InputManager::addDevice(InputDevice& device) {
    std::lock_guard lock(deviceLock);
    DeviceSlot slot;
    slot.device = &device;
    devices.push_back(std::move(slot));
    return static_cast<int>(devices.size());
}

int InputManager::addSink(OutputSink& sink) {
    std::lock_guard lock(sinkLock);
    sinks.push_back(SinkSlot{&sink});
    return static_cast<int>(sinks.size());
}

bool InputManager::removeDevice(InputDevice& device) {
    std::unique_lock lock(deviceLock);
    auto registered = [&] {
        return std::find_if(devices.begin(), devices.end(),
                            [&](const DeviceSlot& slot) { return slot.device == &device; });
    };
    auto slot = registered();
    if (slot == devices.end())
        return false;
    if (!devicesInSession) {
        devices.erase(slot);
        return true;
    }
    // The session's polling thread stops it (devices are only used on that thread) and drops it.
    slot->leaving = true;
    deviceReleased.wait(lock, [&] { return !devicesInSession || registered() == devices.end(); });
    slot = registered();
    if (slot != devices.end())
        devices.erase(slot);  // the session ended first, having stopped it
    return true;
}

bool InputManager::removeSink(OutputSink& sink) {
    std::unique_lock lock(sinkLock);
    auto registered = [&] {
        return std::find_if(sinks.begin(), sinks.end(),
                            [&](const SinkSlot& slot) { return slot.sink == &sink; });
    };
    auto slot = registered();
    if (slot == sinks.end())
        return false;
    if (!sinksInSession) {
        sinks.erase(slot);
        return true;
    }
    slot->leaving = true;
    sinkReleased.wait(lock, [&] { return !sinksInSession || registered() == sinks.end(); });
    slot = registered();
    if (slot != sinks.end())
        sinks.erase(slot);
    return true;
}

int InputManager::deviceCount() const {
    std::lock_guard lock(deviceLock);
    return static_cast<int>(devices.size());
}

int InputManager::sinkCount() const {
    std::lock_guard lock(sinkLock);
    return static_cast<int>(sinks.size());
}

void InputManager::start() {
    if (thread_.joinable())
        stop();
    listenOnly_ = false;
    presence_.clear();  // no polling thread runs now
    running = true;     // raised before the thread can test it
    try {
        thread_ = std::thread(&InputManager::pollingThread, this);
    } catch (const std::system_error&) {
        running = false;
    }
}

void InputManager::startListening(ListenFor reason) {
    listenReasons_ |= static_cast<unsigned>(reason);
    if (thread_.joinable())
        return;
    listenOnly_ = true;
    presence_.clear();
    running = true;
    try {
        thread_ = std::thread(&InputManager::pollingThread, this);
    } catch (const std::system_error&) {
        running = false;
    }
}

void InputManager::stopListening(ListenFor reason) {
    listenReasons_ &= ~static_cast<unsigned>(reason);
    if (listenReasons_ == 0 && isListening())
        stop();
}

void InputManager::setEventWatch(EventWatch* watch) {
    std::lock_guard lock(deviceLock);
    watch_ = watch;
    watchFresh_ = true;
}

void InputManager::stop() {
    if (!thread_.joinable())
        return;
    running = false;
    thread_.join();
    listenReasons_ = 0;
    // A stopped session's log lines are all in their files when stop returns, and its lines to
    // the standard streams are handed to them (or dropped, when nobody reads them).
    flushLogs();
    StreamWriter::shared().flush();
}

// The devices and sinks registered now take part in this whole session: devices are started
// before sinks open. Devices registered later are polled without being started; sinks registered
// later wait for the next session.
void InputManager::startSession() {
    {
        std::lock_guard lock(deviceLock);
        for (DeviceSlot& slot : devices) {
            // Devices opened only to listen write no session lines in their own logs.
            slot.device->setLogging(!listenOnly_);
            slot.device->start();
            slot.started = true;
            slot.presenceShown = false;
        }
        devicesInSession = true;
    }
    if (listenOnly_)
        return;
    {
        std::lock_guard lock(sinkLock);
        for (SinkSlot& slot : sinks) {
            slot.sink->open();
            slot.open = true;
        }
        sinksInSession = true;
    }
}

// Sinks close before devices stop; a removal still waiting finds its object released.
void InputManager::endSession() {
    {
        std::lock_guard lock(sinkLock);
        for (SinkSlot& slot : sinks) {
            if (slot.open)
                slot.sink->close();
            slot.open = false;
        }
        sinks.erase(std::remove_if(sinks.begin(), sinks.end(),
                                   [](const SinkSlot& slot) { return slot.leaving; }),
                    sinks.end());
        sinksInSession = false;
    }
    sinkReleased.notify_all();
    {
        std::lock_guard lock(deviceLock);
        for (DeviceSlot& slot : devices) {
            if (slot.started)
                slot.device->stop();
            slot.started = false;
        }
        devices.erase(std::remove_if(devices.begin(), devices.end(),
                                     [](const DeviceSlot& slot) { return slot.leaving; }),
                      devices.end());
        devicesInSession = false;
    }
    deviceReleased.notify_all();
}

bool InputManager::releaseLeavingDevices() {
    bool released = false;
    for (auto slot = devices.begin(); slot != devices.end();) {
        if (!slot->leaving) {
            ++slot;
            continue;
        }
        if (slot->started)
            slot->device->stop();
        slot = devices.erase(slot);
        released = true;
    }
    if (released)
        deviceReleased.notify_all();
    return released;
}

void InputManager::notePresence(bool devicesLeft) {
    bool changed = devicesLeft;
    for (DeviceSlot& slot : devices) {
        const DevicePresence& now = slot.device->presence();
        if (slot.presenceShown && now == slot.shownPresence)
            continue;
        slot.shownPresence = now;  // copies (and allocates) only when something changed
        slot.presenceShown = true;
        changed = true;
        // The line is queued for the log writer; a device that cannot tell has no name to log.
        if (!listenOnly_ && !now.device.empty())
            traceToFile("Device %s", presenceText(now).c_str());
    }
    if (!changed) {
        presence_.offer();
        return;
    }
    std::vector<DevicePresenceBoard::Entry> entries;
    entries.reserve(devices.size());
    for (const DeviceSlot& slot : devices) entries.push_back({slot.device, slot.shownPresence});
    presence_.publish(std::move(entries));
}

void InputManager::releaseLeavingSinks() {
    bool released = false;
    for (auto slot = sinks.begin(); slot != sinks.end();) {
        if (!slot->leaving) {
            ++slot;
            continue;
        }
        if (slot->open)
            slot->sink->close();
        slot = sinks.erase(slot);
        released = true;
    }
    if (released)
        sinkReleased.notify_all();
}

void InputManager::collectCurrentValues(EventList& values) const {
    for (const DeviceSlot& slot : devices) slot.device->currentValues(values);
}

// Under deviceLock.
void InputManager::showToWatch(const EventList& events) {
    if (watch_ == nullptr)
        return;
    if (!watchFresh_) {
        watch_->offer(events);
        return;
    }
    EventList values;
    collectCurrentValues(values);
    watch_->resting(values);
    watchFresh_ = false;
}

void InputManager::pollingThread() {
    requestRealtimeScheduling();
    startSession();

    live_.restart();

    CycleClock clock(kCyclePeriod);
    clock.start();
    bool firstCycle = true;
    do {
        EventList events;
        EventList resting;
        Batch batch;
        {
            std::lock_guard lock(deviceLock);
            const bool devicesLeft = releaseLeavingDevices();
            for (const DeviceSlot& slot : devices) slot.device->poll(events);
            notePresence(devicesLeft);
            showToWatch(events);
            // A control held still since before the run shows where it rests, not nothing.
            if (firstCycle)
                collectCurrentValues(resting);
        }
        firstCycle = false;
        live_.take(resting);
        live_.take(events);
        live_.offer();
        if (listenOnly_) {
            clock.waitForNextCycle();
            continue;
        }
        // Every event is traced, linked or not; the cycle's lines go to the file in one append.
        traceEvents(events);
        for (const InputEvent& event : events) translateEvent(event, mappingTable, batch);
        {
            std::lock_guard lock(sinkLock);
            releaseLeavingSinks();
            if (!batch.empty()) {
                for (const SinkSlot& slot : sinks) {
                    if (slot.open)
                        slot.sink->send(batch);
                }
            }
        }
        if (!batch.empty()) {
            BatchCounter::printAndAdvance();
            activity_.published(batch);
        } else {
            activity_.offer();
        }
        clock.waitForNextCycle();
    } while (running);

    endSession();
}

}  // namespace gantrix
