/*
 * Moves frames from the polling thread to the take file through a byte ring with one producer and
 * one consumer. send() stamps a frame with microseconds since the take's origin and copies it in;
 * run() wakes every 20 ms, has drain() turn waiting entries into text and passes that to
 * writeAll(). The order is begin(), open() or join(), send(), close(), finish(). The file
 * descriptor, the formatter and the error text belong to the writer thread from its start in
 * begin() to its join in finish().
 */
#include "controller/takes/take_recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace gantrix {
namespace {

// How often the writer takes frames out of the ring, and how often it syncs the file.
constexpr auto kDrainPeriod = std::chrono::milliseconds(20);
constexpr auto kSyncPeriod = std::chrono::seconds(1);

}  // namespace

TakeRecorder::TakeRecorder(size_t ringBytes)
    : ringSize_(ringBytes), ring_(std::make_unique<std::byte[]>(ringBytes)) {}

TakeRecorder::~TakeRecorder() {
    finish();
}

bool TakeRecorder::begin(const std::string& path, const TakeHeader& header, std::string* error) {
    if (recording()) {
        if (error != nullptr)
            *error = "a take is being recorded already";
        return false;
    }
    // O_EXCL: a take is never written over, whatever was there.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        if (error != nullptr)
            *error = errno == EEXIST ? "exists already" : std::strerror(errno);
        return false;
    }
    writeError_.clear();
    if (!writeAll(takeHeaderText(header)) || ::fdatasync(fd_) != 0) {
        if (error != nullptr)
            *error = writeError_.empty() ? std::strerror(errno) : writeError_;
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    frames_.emplace(header.parts);
    head_.store(0);
    tail_.store(0);
    recorded_.store(0);
    dropped_.store(0);
    lastMicros_.store(0);
    stopping_ = false;
    // Started last: the thread uses the descriptor, formatter and positions set above, and a
    // joinable thread is what makes recording() true, which send() requires.
    writer_ = std::thread([this] { run(); });
    return true;
}

bool TakeRecorder::finish(std::string* error) {
    // The destructor takes this way out after an explicit finish(), since the thread is joined by
    // then.
    if (!recording())
        return true;
    {
        std::lock_guard lock(stopGuard_);
        stopping_ = true;
    }
    stopWake_.notify_one();
    // Joined before the drain below, so the ring still has a single reader.
    writer_.join();
    std::string text;
    drain(text);
    text += kTakeEndLine;
    writeAll(text);
    if (writeError_.empty() && ::fsync(fd_) != 0)
        writeError_ = std::strerror(errno);
    ::close(fd_);
    fd_ = -1;
    if (!writeError_.empty() && error != nullptr)
        *error = writeError_;
    return writeError_.empty();
}

bool TakeRecorder::open() {
    open_ = true;
    // Drops a join() that got no frame; the zero origin below undoes an earlier join's, so session
    // time serves as take time unchanged.
    originPending_ = false;
    originNs_ = 0;
    return true;
}

bool TakeRecorder::join() {
    open_ = true;
    originPending_ = true;
    return true;
}

bool TakeRecorder::close() {
    open_ = false;
    return true;
}

bool TakeRecorder::send(const Frame& frame) {
    if (!open_ || !recording())
        return false;
    if (originPending_) {
        originPending_ = false;
        // With a started player, a first frame at session time 93 s, scheduled 0.5 s after the
        // player's origin, gives an origin of 92.5 s and a stamp of 500,000.
        originNs_ = frame.sessionTime;
        // The player runs on this thread too: its origin is settled once it has started.
        if (startWith_ != nullptr && startWith_->started())
            originNs_ -= frame.scheduledAt - startWith_->originNs();
    }
    // The frame's own time (its scheduled send), whatever paced the cycle.
    const int64_t micros = (frame.sessionTime - originNs_) / 1000;
    const size_t bytes = sizeof(EntryHead) + frame.records.size() * sizeof(CommandRecord);
    const size_t head = head_.load(std::memory_order_relaxed);
    const size_t tail = tail_.load(std::memory_order_acquire);
    // Positions grow without bound; their difference is what the writer has yet to take.
    const size_t used = head - tail;
    size_t at = head % ringSize_;
    size_t skipped = 0;
    // In a 200-byte ring with head and tail at 160, a 136-byte entry skips 40 bytes and goes to
    // offset 0; 0 + 40 + 136 fits, so head moves to 336, which is offset 136.
    if (at + bytes > ringSize_) {
        skipped = ringSize_ - at;  // an entry never wraps: the ring's end stays unused
        at = 0;
    }
    if (bytes > ringSize_ || used + skipped + bytes > ringSize_) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    // With less than a head's room left no marker fits; drain() makes the same size test and skips
    // those bytes unmarked.
    if (skipped >= sizeof(EntryHead)) {
        const EntryHead wrap{0, kWrap, 0};
        std::memcpy(ring_.get() + head % ringSize_, &wrap, sizeof wrap);
    }
    const EntryHead entry{micros, static_cast<uint32_t>(frame.records.size()), 0};
    std::memcpy(ring_.get() + at, &entry, sizeof entry);
    if (!frame.records.empty())
        std::memcpy(ring_.get() + at + sizeof entry, frame.records.data(),
                    frame.records.size() * sizeof(CommandRecord));
    // Publishes skipped bytes and entry in one step: the release pairs with the acquire in
    // drain(), which so sees whole entries and finds one after a skip.
    head_.store(head + skipped + bytes, std::memory_order_release);
    recorded_.fetch_add(1, std::memory_order_relaxed);
    lastMicros_.store(micros, std::memory_order_relaxed);
    return true;
}

bool TakeRecorder::drain(std::string& text) {
    const size_t head = head_.load(std::memory_order_acquire);
    size_t tail = tail_.load(std::memory_order_relaxed);
    Batch records;
    bool any = false;
    while (tail != head) {
        size_t at = tail % ringSize_;
        if (ringSize_ - at < sizeof(EntryHead)) {
            tail += ringSize_ - at;  // too short for a head: skipped by the polling thread
            continue;
        }
        EntryHead entry;
        std::memcpy(&entry, ring_.get() + at, sizeof entry);
        if (entry.count == kWrap) {
            tail += ringSize_ - at;
            continue;
        }
        records.resize(entry.count);
        if (entry.count > 0)
            std::memcpy(records.data(), ring_.get() + at + sizeof entry,
                        entry.count * sizeof(CommandRecord));
        frames_->append(text, entry.micros, records);
        tail += sizeof entry + entry.count * sizeof(CommandRecord);
        any = true;
    }
    // Gives the room back once the entries are copied out; send() acquires this position before it
    // reuses those bytes.
    tail_.store(tail, std::memory_order_release);
    return any;
}

bool TakeRecorder::writeAll(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd_, text.data() + done, text.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            // run() goes on after a failed write, so the first cause is kept for finish().
            if (writeError_.empty())
                writeError_ = std::strerror(errno);
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

void TakeRecorder::run() {
    std::string text;
    auto lastSync = std::chrono::steady_clock::now();
    bool unsynced = false;
    while (true) {
        {
            std::unique_lock lock(stopGuard_);
            // The predicate also catches a stop set before the wait began. The lock is released
            // before any file work, so finish() can set the flag meanwhile.
            if (stopWake_.wait_for(lock, kDrainPeriod, [this] { return stopping_; }))
                return;  // finish() takes the rest
        }
        text.clear();
        if (!held_.load() && drain(text)) {
            // A frame's line goes out in one write, so the file holds whole lines but for the
            // one a kill may cut, which readers leave out.
            writeAll(text);
            unsynced = true;
        }
        const auto now = std::chrono::steady_clock::now();
        // lastSync moves only with a sync, so the first frames after a quiet second are synced at
        // once.
        if (unsynced && now - lastSync >= kSyncPeriod) {
            ::fdatasync(fd_);
            lastSync = now;
            unsynced = false;
        }
    }
}

}  // namespace gantrix
