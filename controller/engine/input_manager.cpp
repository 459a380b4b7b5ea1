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

InputManager::InputManager(MappingTable& table, Destinations& destinations, CycleTime& time)
    : mappingTable_(table), destinations_(destinations), time_(time) {}

InputManager::~InputManager() {
    stop();
}

int InputManager::addDevice(InputDevice& device) {
    std::lock_guard lock(deviceLock_);
    DeviceSlot slot;
    slot.device = &device;
    devices_.push_back(std::move(slot));
    return static_cast<int>(devices_.size());
}

void InputManager::addSource(FrameSource& source) {
    std::lock_guard lock(deviceLock_);
    sources_.push_back(SourceSlot{&source});
    wakeup_.wake();  // a session sending on input asks it now, not after the idle period
}

bool InputManager::removeDevice(InputDevice& device) {
    std::unique_lock lock(deviceLock_);
    auto registered = [&] {
        return std::find_if(devices_.begin(), devices_.end(),
                            [&](const DeviceSlot& slot) { return slot.device == &device; });
    };
    auto slot = registered();
    if (slot == devices_.end())
        return false;
    if (!devicesInSession_) {
        devices_.erase(slot);
        return true;
    }
    // The session's polling thread stops it (devices_ are only used on that thread) and drops it.
    slot->leaving = true;
    wakeup_.wake();
    deviceReleased_.wait(lock,
                         [&] { return !devicesInSession_ || registered() == devices_.end(); });
    slot = registered();
    if (slot != devices_.end())
        devices_.erase(slot);  // the session ended first, having stopped it
    return true;
}

bool InputManager::removeSource(FrameSource& source) {
    std::unique_lock lock(deviceLock_);
    auto registered = [&] {
        return std::find_if(sources_.begin(), sources_.end(),
                            [&](const SourceSlot& slot) { return slot.source == &source; });
    };
    auto slot = registered();
    if (slot == sources_.end())
        return false;
    if (!devicesInSession_) {
        sources_.erase(slot);
        return true;
    }
    slot->leaving = true;
    wakeup_.wake();
    deviceReleased_.wait(lock,
                         [&] { return !devicesInSession_ || registered() == sources_.end(); });
    slot = registered();
    if (slot != sources_.end())
        sources_.erase(slot);
    return true;
}

int InputManager::deviceCount() const {
    std::lock_guard lock(deviceLock_);
    return static_cast<int>(devices_.size());
}

void InputManager::start() {
    if (thread_.joinable())
        stop();
    listenOnly_ = false;
    presence_.clear();  // no polling thread runs now
    running_ = true;    // raised before the thread can test it
    try {
        thread_ = std::thread(&InputManager::pollingThread, this);
    } catch (const std::system_error&) {
        running_ = false;
    }
}

void InputManager::startListening(ListenFor reason) {
    listenReasons_ |= static_cast<unsigned>(reason);
    if (thread_.joinable())
        return;
    listenOnly_ = true;
    presence_.clear();
    running_ = true;
    try {
        thread_ = std::thread(&InputManager::pollingThread, this);
    } catch (const std::system_error&) {
        running_ = false;
    }
}

void InputManager::stopListening(ListenFor reason) {
    listenReasons_ &= ~static_cast<unsigned>(reason);
    if (listenReasons_ == 0 && isListening())
        stop();
}

void InputManager::setEventWatch(EventWatch* watch) {
    std::lock_guard lock(deviceLock_);
    watch_ = watch;
    watchFresh_ = true;
}

void InputManager::usePacing(SendPacing pacing) {
    std::lock_guard lock(deviceLock_);
    pacing_ = pacing;
}

void InputManager::stop() {
    if (!thread_.joinable())
        return;
    running_ = false;
    wakeup_.wake();  // a thread waiting for input ends now
    thread_.join();
    listenReasons_ = 0;
    // A stopped session's log lines are all in their files when stop returns, and its lines to
    // the standard streams are handed to them (or dropped, when nobody reads them).
    flushLogs();
    StreamWriter::shared().flush();
}

// The devices and destinations registered now take part in this whole session: devices are
// started before the destinations open. Devices registered later are polled without being
// started; destinations registered later join at the next cycle (Destinations).
void InputManager::startSession() {
    {
        std::lock_guard lock(deviceLock_);
        for (DeviceSlot& slot : devices_) {
            // Devices opened only to listen write no session lines in their own logs.
            slot.device->setLogging(!listenOnly_);
            slot.wakes = slot.device->wakeOnInput(&wakeup_);
            slot.device->start();
            slot.started = true;
            slot.presenceShown = false;
        }
        devicesInSession_ = true;
    }
    if (!listenOnly_)
        destinations_.open();
}

// The destinations close before the devices stop; a removal still waiting finds its object
// released.
void InputManager::endSession() {
    if (!listenOnly_)
        destinations_.close();
    {
        std::lock_guard lock(deviceLock_);
        for (DeviceSlot& slot : devices_) {
            if (slot.started) {
                slot.device->stop();
                slot.device->wakeOnInput(nullptr);
            }
            slot.started = false;
            slot.wakes = false;
        }
        devices_.erase(std::remove_if(devices_.begin(), devices_.end(),
                                      [](const DeviceSlot& slot) { return slot.leaving; }),
                       devices_.end());
        sources_.erase(std::remove_if(sources_.begin(), sources_.end(),
                                      [](const SourceSlot& slot) { return slot.leaving; }),
                       sources_.end());
        devicesInSession_ = false;
    }
    deviceReleased_.notify_all();
}

bool InputManager::releaseLeavingDevices() {
    bool released = false;
    for (auto slot = devices_.begin(); slot != devices_.end();) {
        if (!slot->leaving) {
            ++slot;
            continue;
        }
        if (slot->started) {
            slot->device->stop();
            slot->device->wakeOnInput(nullptr);
        }
        slot = devices_.erase(slot);
        released = true;
    }
    const auto sourcesKept = std::remove_if(sources_.begin(), sources_.end(),
                                            [](const SourceSlot& slot) { return slot.leaving; });
    const bool sourcesLeft = sourcesKept != sources_.end();
    sources_.erase(sourcesKept, sources_.end());
    if (released || sourcesLeft)
        deviceReleased_.notify_all();
    return released;
}

void InputManager::notePresence(bool devicesLeft) {
    bool changed = devicesLeft;
    for (DeviceSlot& slot : devices_) {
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
    entries.reserve(devices_.size());
    for (const DeviceSlot& slot : devices_) entries.push_back({slot.device, slot.shownPresence});
    presence_.publish(std::move(entries));
}

namespace {
bool samePart(const CommandRecord& one, const CommandRecord& other) {
    return one.a == other.a && one.b == other.b && one.c == other.c;
}
}  // namespace

void InputManager::addSourceRecords(Frame& frame) {
    const auto live = static_cast<std::ptrdiff_t>(frame.records.size());
    for (const SourceSlot& slot : sources_) {
        if (slot.leaving)
            continue;
        const auto from = static_cast<std::ptrdiff_t>(frame.records.size());
        slot.source->addRecords(frame);
        // A part a device drives this cycle keeps the live reading: the source's record goes.
        Batch& records = frame.records;
        const auto kept =
            std::remove_if(records.begin() + from, records.end(), [&](const CommandRecord& added) {
                return std::any_of(records.begin(), records.begin() + live,
                                   [&](const CommandRecord& own) { return samePart(own, added); });
            });
        records.erase(kept, records.end());
    }
}

std::optional<int64_t> InputManager::nextSourceDue() const {
    std::lock_guard lock(deviceLock_);
    std::optional<int64_t> due;
    for (const SourceSlot& slot : sources_) {
        if (slot.leaving)
            continue;
        if (const auto at = slot.source->nextDueAt(); at && (!due || *at < *due))
            due = at;
    }
    return due;
}

void InputManager::collectCurrentValues(EventList& values) const {
    for (const DeviceSlot& slot : devices_) slot.device->currentValues(values);
}

// Under deviceLock_.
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

bool InputManager::pollDevices(EventList& events, EventList& resting, bool& firstPoll,
                               bool wakingToo) {
    resting.clear();
    bool polled = false;
    {
        std::lock_guard lock(deviceLock_);
        const bool devicesLeft = releaseLeavingDevices();
        for (const DeviceSlot& slot : devices_) {
            polled = polled || !slot.wakes;
            if (slot.wakes && !wakingToo)
                continue;
            slot.device->poll(events);
        }
        notePresence(devicesLeft);
        showToWatch(events);
        // A control held still since before the run shows where it rests, not nothing.
        if (firstPoll)
            collectCurrentValues(resting);
    }
    firstPoll = false;
    live_.take(resting);
    live_.take(events);
    live_.offer();
    return polled;
}

bool InputManager::sendFrame(Frame& frame) {
    {
        std::lock_guard lock(deviceLock_);
        addSourceRecords(frame);
    }
    if (frame.records.empty()) {
        destinations_.releaseLeaving();
        activity_.offer();
        return false;
    }
    destinations_.send(frame);
    BatchCounter::printAndAdvance();
    activity_.published(frame.records);
    return true;
}

void InputManager::pollingThread() {
    requestRealtimeScheduling();
    SendPacing pacing;
    {
        std::lock_guard lock(deviceLock_);
        pacing = pacing_.value_or(sendPacing());
    }
    startSession();
    live_.restart();
    if (pacing.fixedCycle)
        runFixedCycles();
    else
        runOnInput(pacing.minInterval());
    endSession();
}

void InputManager::runFixedCycles() {
    CycleClock clock(kCyclePeriod, time_);
    clock.start();
    bool firstPoll = true;
    uint64_t cycle = 0;
    // Kept for the whole run, so their capacity is reused: a cycle allocates only when one holds
    // more than any before it.
    EventList events;
    EventList resting;
    Frame frame;
    do {
        events.clear();
        frame.records.clear();
        frame.cycle = cycle++;
        frame.scheduledAt = clock.scheduled();
        frame.sessionTime = clock.scheduled() - clock.firstScheduled();
        pollDevices(events, resting, firstPoll, true);
        if (!listenOnly_) {
            // Every event is traced, linked or not; the cycle's lines go to the file in one
            // append.
            traceEvents(events);
            for (const InputEvent& event : events)
                translateEvent(event, mappingTable_, frame.records);
            sendFrame(frame);
        }
        clock.waitForNextCycle();
    } while (running_);
}

void InputManager::runOnInput(std::chrono::nanoseconds minInterval) {
    const int64_t first = time_.now();
    PacingPoint point{first, std::nullopt, minInterval.count()};
    bool firstPoll = true;
    uint64_t poll = 0;
    // Kept for the whole run, as in the fixed cycle.
    EventList events;
    EventList resting;
    EventList waiting;  // readings since the last frame, merged
    Frame frame;
    wakeup_.take();     // a wake left from an earlier run
    bool woken = true;  // the first poll asks every device
    int64_t everyDeviceAt = first;
    do {
        events.clear();
        const int64_t polledAt = time_.now();
        // The devices that wake the thread are polled when one did and after the idle period,
        // not with every millisecond's poll of the others: a keyboard's log line per poll stays
        // at the rate it had.
        const bool wakingToo =
            woken || polledAt - everyDeviceAt >= std::chrono::nanoseconds(kIdlePollPeriod).count();
        if (wakingToo)
            everyDeviceAt = polledAt;
        const bool polled = pollDevices(events, resting, firstPoll, wakingToo);
        if (!listenOnly_) {
            traceEvents(events);
            mergeReadings(waiting, events);
        }
        point.now = time_.now();
        bool sent = false;
        if (!listenOnly_ && maySend(point)) {
            // The frame's time is when it leaves (takes record the real timing), or the slot of
            // a played frame that is late.
            const int64_t slot = frameSlot(point, !waiting.empty(), nextSourceDue());
            frame.records.clear();
            for (const InputEvent& event : waiting)
                translateEvent(event, mappingTable_, frame.records);
            waiting.clear();
            frame.cycle = poll;
            frame.scheduledAt = slot;
            frame.sessionTime = slot - first;
            sent = sendFrame(frame);
            if (sent)
                point.lastSent = slot;
        }
        ++poll;
        const auto sourceDue = listenOnly_ ? std::nullopt : nextSourceDue();
        woken = time_.sleepUntilWoken(
            nextWake(point, !waiting.empty(), polled, polledAt, sourceDue, sent), wakeup_);
    } while (running_);
}

}  // namespace gantrix
