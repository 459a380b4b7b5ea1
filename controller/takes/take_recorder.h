#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "controller/engine/output_sink.h"
#include "controller/takes/take_file.h"
#include "controller/takes/take_player.h"

namespace gantrix {

// Records every frame a session sends into a take file: one more sink of the destinations
// (Destinations::add), kept by its owner.
//
// The polling thread only copies each frame into a ring of bytes made at construction (no
// allocation, no system call, no lock); the recorder's writer thread takes the frames out every
// few milliseconds, writes their lines at the file's end and syncs the file once a second, so a
// killed process leaves a take that reads up to its last whole line. A frame that finds the ring
// full is dropped and counted (droppedFrames), never waited for.
//
// Threads: begin() and finish() on the window (or main) thread while no session runs; open,
// send and close on the polling thread; the ring's two positions are atomics (one writer each),
// its bytes between them belong to the side the positions give them to. The counts are atomics.
class TakeRecorder : public OutputSink {
public:
    // Room for a few seconds of a busy show: the writer empties it every few milliseconds.
    static constexpr size_t kDefaultRingBytes = 4u << 20;

    explicit TakeRecorder(size_t ringBytes = kDefaultRingBytes);
    // Finishes a take still open.
    ~TakeRecorder() override;
    TakeRecorder(const TakeRecorder&) = delete;
    TakeRecorder& operator=(const TakeRecorder&) = delete;

    // Creates the take file at `path` (never replacing one: false with `error`, also when it
    // cannot be made), writes its header and starts the writer thread.
    bool begin(const std::string& path, const TakeHeader& header, std::string* error = nullptr);
    // Writes what is left and the end line, syncs and closes the file, ends the writer thread.
    // False (with `error`) when a write failed during the take.
    bool finish(std::string* error = nullptr);
    bool recording() const { return writer_.joinable(); }

    // Polling thread. Opened with the session, the take's time starts at the session's first
    // deadline, so a take of a session whose first cycles sent nothing keeps that silence; joined
    // to a running session, it starts at the first frame the take gets.
    bool open() override;
    bool join() override;

    // Before it joins a session (an overdub during a session): the take's start is the start of
    // `player`'s playback, so the new take lines up with its base; without it (or when a frame
    // comes before the player's first cycle) the first frame is the start.
    void startWith(const TakePlayer* player) { startWith_ = player; }
    bool close() override;
    bool send(const Frame& frame) override;

    // Test-only: while held, the writer thread takes nothing out of the ring (finish still does).
    void holdForTests(bool held) { held_.store(held); }

    uint64_t framesRecorded() const { return recorded_.load(std::memory_order_relaxed); }
    uint64_t droppedFrames() const { return dropped_.load(std::memory_order_relaxed); }
    // Microseconds from the take's start of the last frame handed over.
    int64_t lastMicros() const { return lastMicros_.load(std::memory_order_relaxed); }

private:
    struct EntryHead {
        int64_t micros;
        uint32_t count;  // records after the head; kWrap: the rest of the ring is unused
        uint32_t padding;
    };
    static constexpr uint32_t kWrap = 0xffffffffu;

    void run();
    // Writer thread: takes every frame out of the ring as text; whether there was any.
    bool drain(std::string& text);
    bool writeAll(const std::string& text);

    const size_t ringSize_;
    std::unique_ptr<std::byte[]> ring_;
    std::atomic<size_t> head_{0};  // next byte the polling thread writes (only it stores)
    std::atomic<size_t> tail_{0};  // next byte the writer reads (only it stores)

    // Polling thread.
    bool open_ = false;
    bool originPending_ = false;  // joined: the next frame's session time is the take's start
    int64_t originNs_ = 0;        // the session time the take's start stands for
    const TakePlayer* startWith_ = nullptr;  // set before the session's threads use it

    int fd_ = -1;             // writer thread while it runs; begin/finish otherwise
    std::string writeError_;  // writer thread while it runs; finish reads it after the join
    std::optional<TakeFrameWriter> frames_;  // like fd_: set by begin, then the writer's
    std::thread writer_;
    std::mutex stopGuard_;  // guards stopping_ (window thread and writer thread)
    std::condition_variable stopWake_;
    bool stopping_ = false;

    std::atomic<bool> held_{false};
    std::atomic<uint64_t> recorded_{0};
    std::atomic<uint64_t> dropped_{0};
    std::atomic<int64_t> lastMicros_{0};
};

}  // namespace gantrix
