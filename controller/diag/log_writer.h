#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "controller/diag/inheriting_mutex.h"

// The controller's log lines are written by one writer thread: the threads that produce them
// (above all the polling thread, whose timing the renderer feels) only put records in a bounded
// queue and never wait on the disk. Records are written in the order they were queued.
namespace gantrix {

// A log file's path as the records carry it: shared, so queueing a line copies no path.
using LogPath = std::shared_ptr<const std::string>;
inline LogPath makeLogPath(std::string path) {
    return std::make_shared<const std::string>(std::move(path));
}

// How a log the writer holds open starts.
enum class LogStart : uint8_t {
    Truncate,      // a new, empty file in place of the old one
    KeepPrevious,  // the old file is kept as "<path>.1" (replacing an older one), then a new one
};

// Lines whose text is made on the writer thread, so the producer does not format them.
class LogLines {
public:
    virtual ~LogLines() = default;
    // The number of lines, for the count of dropped lines (asked only when they are dropped).
    virtual std::size_t count() const = 0;
    // Appends the lines' text, each with its line end.
    virtual void appendTo(std::string& text) const = 0;
};

class LogWriter {
public:
    static constexpr std::size_t kDefaultCapacity = 4096;  // queued records of lines

    // `noticePath` names the file that gets the line about dropped lines and the line about a log
    // that could not be made; asked on the writer thread each time one is written.
    LogWriter(std::size_t capacity, std::function<std::string()> noticePath);
    // Writes everything queued, then ends the writer thread.
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // The program's writer: it writes every log of the controller and, at exit, what is still
    // queued. Its dropped-lines notice goes to "debug.txt".
    static LogWriter& shared();

    // A log held open from `start` to `close` (the keyboard and packet logs). `firstText` is
    // written right after the file is made. Starts and closes are never dropped.
    void start(const LogPath& path, LogStart how, std::string firstText = {});
    void close(const LogPath& path);

    // Appends to a log held open; nothing is written while it is not open. Lines are dropped
    // and counted (false returned) while the queue is full. `fixedText` must live for the
    // program's life (a literal).
    bool append(const LogPath& path, std::string text);
    bool appendFixed(const LogPath& path, std::string_view fixedText);
    bool append(const LogPath& path, std::unique_ptr<LogLines> lines);

    // Appends to a log that is opened for the writer's batch of records and closed after it, so
    // a file deleted meanwhile is made again ("debug.txt"); otherwise as `append`.
    bool appendReopening(const LogPath& path, std::string text);
    bool appendReopening(const LogPath& path, std::unique_ptr<LogLines> lines);

    // Returns once every record queued before the call is written and its file flushed.
    void flush();
    // Writes everything queued and ends the writer thread; later records are written on the
    // calling thread at once (for traces made while the program exits).
    void shutdown();

    // Lines dropped since construction because the queue was full.
    std::uint64_t droppedLines() const;

    // What the writer last said about writing the logs ("Log: cannot write packetlog.txt: No
    // space left on device; ...", then "Log: writing works again (N lines lost)"), numbered so a
    // reader sees news; empty (0) until something failed. Also said on standard error.
    struct Notice {
        std::uint64_t number = 0;
        std::string text;
    };
    Notice notice() const;

    // Test-only: every log write fails with `error` (0: writes work again), as on a full disk.
    static void failWritesForTests(int error);

    // Test-only: while held, the writer thread takes nothing from the queue (unless a flush or the
    // shutdown waits for it), so a test can fill the queue or see what only a flush writes.
    void holdForTests(bool held);

private:
    enum class Kind : uint8_t { Start, Append, AppendReopening, Close, DropNotice };
    struct Record {
        Kind kind = Kind::Append;
        LogStart how = LogStart::Truncate;
        LogPath path;
        std::string text;
        std::string_view fixedText;
        std::unique_ptr<LogLines> lines;
        std::uint64_t dropped = 0;  // DropNotice: how many lines were dropped
    };
    class Files;

    bool pushLine(Record record);
    void pushControl(Record record);
    // Queues the line about lines dropped since the last one, if any; guard_ held.
    void queueDropNotice();
    void run();
    // Writer thread: says a failing or recovered log write (standard error, notice()).
    void announce(std::string text);

    const std::size_t capacity_;
    int ownerProcess_ = 0;  // the process whose thread writes; set once by the constructor
    const std::function<std::string()> noticePath_;
    const std::function<void(std::string)> announce_;
    std::unique_ptr<Files> files_;  // writer thread only (the caller after shutdown)

    // Guards every member below; held only to move records in and out, never while writing.
    mutable InheritingMutex guard_;
    std::condition_variable_any wake_;     // the writer: records queued, a hold lifted, stopping
    std::condition_variable_any written_;  // flush: more records written
    std::vector<Record> queue_;
    std::size_t queuedLines_ = 0;       // line records in queue_ (starts and closes not counted)
    std::uint64_t queuedTotal_ = 0;     // records ever queued
    std::uint64_t writtenTotal_ = 0;    // records ever written
    std::uint64_t droppedPending_ = 0;  // dropped since the last notice was queued
    std::uint64_t droppedTotal_ = 0;
    int flushers_ = 0;  // flush calls waiting
    bool writerWaiting_ = false;
    bool held_ = false;
    bool stopping_ = false;
    bool stopped_ = false;
    std::string notice_;
    std::uint64_t noticeNumber_ = 0;
    std::thread thread_;
};

}  // namespace gantrix
