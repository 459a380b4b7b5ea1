/*
 * Keeps the list of sinks that receive a session's frames and moves each entry through its states.
 * The window thread only marks an entry as joining or leaving under guard_; settleLocked(), run
 * from send() and releaseLeaving() on the polling thread, makes the matching sink calls. A removal
 * sleeps on released_ until its sink has been closed or the session has ended. Between sessions
 * nothing has to be waited for: entries are appended and erased directly, and open() starts
 * whatever is registered.
 */
#include "controller/engine/destinations.h"

#include <algorithm>
#include <cctype>

#include "controller/engine/destination_kinds.h"
#include "controller/engine/packet_log_sink.h"

namespace gantrix {

namespace {

constexpr const char* kThisComputer = "127.0.0.1";

// The network sink resolves names to IPv4 addresses only, so "localhost" always reaches
// 127.0.0.1 and counts as that address.
std::string comparedHostOf(const std::string& host) {
    std::string lower = host;
    // std::tolower needs a non-negative value, so the lambda takes unsigned char; a negative char
    // from a non-ASCII byte would be undefined behaviour.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "localhost" ? std::string(kThisComputer) : lower;
}

}  // namespace

Destinations::Destinations() = default;
Destinations::~Destinations() = default;

void Destinations::appendLocked(Entry entry) {
    // Between sessions this stays false, because open() opens every entry anyway.
    entry.joining = inSession_;
    entries_.push_back(std::move(entry));
}

int Destinations::add(OutputSink& sink) {
    std::lock_guard lock(guard_);
    Entry entry;
    entry.sink = &sink;
    appendLocked(std::move(entry));
    return static_cast<int>(entries_.size());
}

int Destinations::find(const OutputSink& sink) const {
    for (size_t at = 0; at < entries_.size(); ++at) {
        if (entries_[at].sink == &sink)
            return static_cast<int>(at);
    }
    return -1;
}

int Destinations::findServer(const std::string& comparedHost, uint16_t port) const {
    for (size_t at = 0; at < entries_.size(); ++at) {
        const Entry& entry = entries_[at];
        if (entry.isServer && entry.comparedHost == comparedHost && entry.server.port == port)
            return static_cast<int>(at);
    }
    return -1;
}

void Destinations::removeAt(std::unique_lock<std::mutex>& lock, int at) {
    OutputSink* const sink = entries_[static_cast<size_t>(at)].sink;
    if (inSession_) {
        // The session's polling thread closes it (sinks are only used on that thread).
        entries_[static_cast<size_t>(at)].leaving = true;
        // Waiting gives up guard_, which the polling thread needs to close the sink. The list may
        // change meanwhile, so the entry is found again by its sink instead of by `at`. The test
        // of inSession_ matters because close() ends a session without setting `released`.
        released_.wait(lock, [&] {
            const int now = find(*sink);
            return !inSession_ || entries_[static_cast<size_t>(now)].released;
        });
        at = find(*sink);
    }
    // An owned sink is destroyed here, on the window thread, once no polling thread can reach it.
    std::unique_ptr<OutputSink> owned = std::move(entries_[static_cast<size_t>(at)].owned);
    entries_.erase(entries_.begin() + at);
    // Unlocking before `owned` goes out of scope runs the sink's destructor without guard_, so it
    // cannot hold up the polling thread.
    lock.unlock();
}

bool Destinations::remove(OutputSink& sink) {
    std::unique_lock lock(guard_);
    const int at = find(sink);
    if (at < 0)
        return false;
    removeAt(lock, at);
    return true;
}

int Destinations::count() const {
    std::lock_guard lock(guard_);
    return static_cast<int>(entries_.size());
}

bool Destinations::addServer(const std::string& host, uint16_t port, const std::string& kind) {
    const std::string compared = comparedHostOf(host);
    {
        std::lock_guard lock(guard_);
        if (findServer(compared, port) >= 0)
            return false;
    }
    std::unique_ptr<OutputSink> sink = makeDestination(kind, host, port);
    if (!sink)
        return false;
    // Destinations::useTargetNames() reaches only entries already in the list, so a new server
    // gets the current names here.
    sink->useTargetNames(names_);
    Entry entry;
    entry.sink = sink.get();
    entry.owned = std::move(sink);
    entry.isServer = true;
    entry.server = {kind, host, port};
    entry.comparedHost = compared;
    std::lock_guard lock(guard_);
    appendLocked(std::move(entry));
    return true;
}

bool Destinations::removeServer(const std::string& host, uint16_t port) {
    std::unique_lock lock(guard_);
    const int at = findServer(comparedHostOf(host), port);
    if (at < 0)
        return false;
    removeAt(lock, at);
    return true;
}

std::vector<ServerDestination> Destinations::servers() const {
    std::lock_guard lock(guard_);
    std::vector<ServerDestination> result;
    for (const Entry& entry : entries_) {
        if (entry.isServer)
            result.push_back(entry.server);
    }
    return result;
}

const DestinationHealth* Destinations::health(const std::string& host, uint16_t port) const {
    std::lock_guard lock(guard_);
    const int at = findServer(comparedHostOf(host), port);
    return at < 0 ? nullptr : entries_[static_cast<size_t>(at)].sink->health();
}

void Destinations::replacePacketLog(std::unique_ptr<PacketLogSink> log) {
    // Runs before guard_ is taken, because remove() locks it itself and the mutex is not
    // recursive. The removal also destroys the old log, which its entry owns, hence the reset of
    // packetLog_.
    if (packetLog_ != nullptr) {
        remove(*packetLog_);
        packetLog_ = nullptr;
    }
    if (!log)
        return;
    packetLog_ = log.get();
    Entry entry;
    entry.sink = log.get();
    entry.owned = std::move(log);
    std::lock_guard lock(guard_);
    appendLocked(std::move(entry));
}

void Destinations::useTargetNames(std::shared_ptr<const TargetNames> names) {
    names_ = std::move(names);
    std::lock_guard lock(guard_);
    for (const Entry& entry : entries_) entry.sink->useTargetNames(names_);
}

void Destinations::open() {
    std::lock_guard lock(guard_);
    for (Entry& entry : entries_) {
        entry.sink->open();
        entry.open = true;
        entry.joining = false;
    }
    // Set under the same lock as the loop, so a sink added concurrently is either opened above or
    // marked as joining.
    inSession_ = true;
}

void Destinations::settleLocked() {
    bool released = false;
    for (Entry& entry : entries_) {
        // An entry added and removed between two polling calls is both joining and leaving: it is
        // never opened or closed, yet still gets `released`, so its removal wakes.
        if (entry.joining && !entry.leaving) {
            entry.sink->join();
            entry.open = true;
        }
        entry.joining = false;
        // A released entry stays listed until the window thread erases it; skipping it avoids a
        // second release.
        if (!entry.leaving || entry.released)
            continue;
        if (entry.open)
            entry.sink->close();
        entry.open = false;
        entry.released = true;
        released = true;
    }
    if (released)
        released_.notify_all();
}

// Without this call in cycles that send nothing, a removal would block until the next send() or
// close().
void Destinations::releaseLeaving() {
    std::lock_guard lock(guard_);
    settleLocked();
}

void Destinations::send(const Frame& frame) {
    std::lock_guard lock(guard_);
    // Settling first gives a joining sink this very frame and keeps it from a leaving one.
    settleLocked();
    for (const Entry& entry : entries_) {
        if (entry.open)
            entry.sink->send(frame);
    }
}

void Destinations::close() {
    {
        std::lock_guard lock(guard_);
        for (Entry& entry : entries_) {
            if (entry.open)
                entry.sink->close();
            entry.open = false;
            entry.joining = false;
        }
        inSession_ = false;
    }
    // Wakes removals still waiting; with inSession_ false they go on without `released`.
    released_.notify_all();
}

}  // namespace gantrix
