#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "controller/diag/inheriting_mutex.h"

// Standard output and standard error as the controller's threads write them: a terminal paused
// with Ctrl+S or a pipe nobody reads must never stop the show. A caller only queues its line; a
// writer thread of its own writes the lines through descriptors that never block, and drops (and
// counts) what cannot be written. Lines are written whole or not at all.
namespace gantrix {

enum class StandardStream : uint8_t { Output, Error };

class StreamWriter {
public:
    // Queued lines; more are dropped and counted.
    static constexpr std::size_t kDefaultCapacity = 1024;
    // Bytes per stream accepted but not yet taken by a stalled reader; beyond them lines are
    // dropped (whole) until it reads again.
    static constexpr std::size_t kDefaultBacklog = 16 * 1024;

    // Writes to descriptors 1 and 2 (as they are at each batch: a redirection is followed).
    StreamWriter(std::size_t capacity = kDefaultCapacity, std::size_t backlog = kDefaultBacklog);
    // Writes what is queued and ends the thread, giving a slow reader a short grace.
    ~StreamWriter();
    StreamWriter(const StreamWriter&) = delete;
    StreamWriter& operator=(const StreamWriter&) = delete;

    // The program's writer; at exit it writes what a reader takes within a short grace.
    static StreamWriter& shared();

    // Queues `text` (one or more whole lines). Never waits on the stream; false when dropped.
    bool write(StandardStream stream, std::string text);
    // Queues the batch counter's line ("%d\n"), made on the writer thread: no allocation here.
    bool writeCount(int32_t count);

    // Returns once every line queued before the call was written or dropped, or `patience` ran
    // out (a stalled reader never holds it up: the writer does not wait for it).
    void flush(std::chrono::milliseconds patience = std::chrono::milliseconds(500));

    // Lines dropped since construction (queue full, or the stream not taking them).
    std::uint64_t droppedLines() const;

private:
    struct Line {
        StandardStream stream = StandardStream::Error;
        bool isCount = false;
        int32_t count = 0;
        std::string text;
    };
    class Outlet;

    bool push(Line line);
    void run();
    // Writer thread: the batch, then `refused` lines the full queue dropped after it.
    void writeBatch(std::vector<Line>& batch, std::uint64_t refused);
    // Writer thread, at its end: what is pending, for a short while.
    void finishPending();

    const std::size_t capacity_;
    const std::size_t backlog_;
    std::vector<Outlet*> outlets_;  // writer thread only (the destructor after joining)

    // Guards every member below; held only to move lines in and out, never while writing.
    mutable InheritingMutex guard_;
    std::condition_variable_any wake_;     // the writer: stopping, or a flush waits
    std::condition_variable_any written_;  // flush: a batch was handled
    std::vector<Line> queue_;
    std::uint64_t queuedTotal_ = 0;
    std::uint64_t handledTotal_ = 0;
    std::uint64_t droppedQueue_ = 0;  // refused by the full queue, not yet given to an outlet
    std::uint64_t droppedTotal_ = 0;  // dropped by the outlets (queue refusals included)
    int flushers_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

// An std::ostream onto one standard stream through StreamWriter::shared(): each line is handed
// over at its end (or at a flush), so a program's own messages never wait for a stalled reader.
class QueuedStream : public std::ostream {
public:
    explicit QueuedStream(StandardStream stream) : std::ostream(&buffer_), buffer_(stream) {}
    ~QueuedStream() override { buffer_.pubsync(); }

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(StandardStream stream) : stream_(stream) {}

    protected:
        int_type overflow(int_type c) override;
        int sync() override;

    private:
        StandardStream stream_;
        std::string line_;
    };
    Buffer buffer_;
};

// Shorthands for StreamWriter::shared(): printf-style, formatted in the "C" locale on the
// caller's thread.
void printToStandardError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printToStandardOutput(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace gantrix
