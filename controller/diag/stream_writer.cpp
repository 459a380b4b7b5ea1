#include "controller/diag/stream_writer.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "controller/diag/c_format.h"
#include "controller/diag/trace.h"

namespace gantrix {
namespace {

// The writer wakes by itself this often: queueing a line costs the caller no system call.
constexpr auto kWriterNap = std::chrono::milliseconds(20);

// At exit, the longest wait for a reader that takes the last lines slowly.
constexpr auto kExitGrace = std::chrono::seconds(1);

constexpr const char* kDroppedNotice =
    "- %llu lines to standard %s were dropped from %s to %s: nobody took them\n";

}  // namespace

// One standard stream as the writer thread writes it: its own descriptor that never blocks, the
// bytes accepted but not yet taken, and the lines dropped since the stream last took one.
class StreamWriter::Outlet {
public:
    Outlet(int fd, const char* name) : fd_(fd), name_(name) {}
    ~Outlet() { release(); }

    // Follows a redirection of the descriptor (dup2) since the last batch.
    void refresh() {
        struct stat now {};
        if (::fstat(fd_, &now) != 0) {
            release();
            known_ = false;
            return;
        }
        if (known_ && now.st_dev == seen_.st_dev && now.st_ino == seen_.st_ino &&
            now.st_rdev == seen_.st_rdev)
            return;
        release();
        seen_ = now;
        known_ = true;
        gone_ = false;
        if (S_ISSOCK(now.st_mode)) {
            mode_ = Mode::Socket;  // send(MSG_DONTWAIT) never blocks
        } else if (S_ISFIFO(now.st_mode) || S_ISCHR(now.st_mode)) {
            // A description of our own with O_NONBLOCK: setting it on the shared one would
            // change it for the shell and every other program on the terminal.
            const std::string path = "/proc/self/fd/" + std::to_string(fd_);
            own_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            mode_ = own_ >= 0 ? Mode::Own : Mode::Polled;
        } else {
            mode_ = Mode::Plain;  // a file: a write does not wait for a reader
        }
    }

    // Takes one line unless the backlog is full; says first how many were dropped before it
    // (on the stream and in the debug log).
    bool accept(std::string_view text, std::size_t backlog) {
        if (pending_.size() + text.size() > backlog)
            writePending();
        if (!known_ || gone_ || pending_.size() + text.size() > backlog) {
            noteDropped(1);
            return false;
        }
        if (dropped_ > 0)
            pending_ += traceDropped();
        pending_ += text;
        return true;
    }

    // Writes the line about the lines dropped since the stream last took one to the debug log
    // and returns it (empty when none were).
    std::string traceDropped() {
        if (dropped_ == 0)
            return {};
        std::string notice =
            formatC(kDroppedNotice, static_cast<unsigned long long>(dropped_), name_,
                    clockText(firstDrop_).c_str(), clockText(lastDrop_).c_str());
        traceToFile("%.*s", static_cast<int>(notice.size() - 1), notice.data());
        dropped_ = 0;
        return notice;
    }

    void noteDropped(std::uint64_t lines) {
        const auto now = std::chrono::system_clock::now();
        if (dropped_ == 0)
            firstDrop_ = now;
        lastDrop_ = now;
        dropped_ += lines;
        droppedTotal_ += lines;
    }

    // Writes what the stream takes now, never waiting; a line cut by a partial write is
    // finished before anything else.
    void writePending() {
        while (!pending_.empty() && known_ && !gone_) {
            const ssize_t written = writeSome();
            if (written > 0) {
                pending_.erase(0, static_cast<std::size_t>(written));
                continue;
            }
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                // The reader has gone (EPIPE) or the stream is broken: what waits is lost.
                gone_ = true;
                noteDropped(countLines(pending_));
                pending_.clear();
            }
            return;
        }
    }

    // Counts what is still pending as dropped (at exit, when the reader never took it).
    void abandonPending() {
        if (!pending_.empty())
            noteDropped(countLines(pending_));
        pending_.clear();
    }

    bool idle() const { return pending_.empty(); }
    std::uint64_t droppedTotal() const { return droppedTotal_; }

private:
    enum class Mode : uint8_t { Plain, Socket, Own, Polled };

    ssize_t writeSome() {
        switch (mode_) {
            case Mode::Socket:
                return ::send(fd_, pending_.data(), pending_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            case Mode::Own:
                return ::write(own_, pending_.data(), pending_.size());
            case Mode::Polled: {
                // No description of our own (no /proc): write only what a pipe takes whole
                // when it says it has room.
                pollfd ready{fd_, POLLOUT, 0};
                if (::poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0) {
                    errno = EAGAIN;
                    return -1;
                }
                return ::write(fd_, pending_.data(), std::min<std::size_t>(pending_.size(), 512));
            }
            case Mode::Plain:
                break;
        }
        return ::write(fd_, pending_.data(), pending_.size());
    }

    static std::uint64_t countLines(std::string_view text) {
        std::uint64_t lines = 0;
        for (char c : text) lines += c == '\n';
        return lines;
    }

    void release() {
        if (own_ >= 0)
            ::close(own_);
        own_ = -1;
    }

    const int fd_;
    const char* name_;
    Mode mode_ = Mode::Plain;
    int own_ = -1;
    bool known_ = false;
    bool gone_ = false;  // the reader went away: dropped until the descriptor changes
    struct stat seen_ {};
    std::string pending_;
    std::uint64_t dropped_ = 0;  // since the stream last took a line
    std::uint64_t droppedTotal_ = 0;
    std::chrono::system_clock::time_point firstDrop_;
    std::chrono::system_clock::time_point lastDrop_;
};

StreamWriter::StreamWriter(std::size_t capacity, std::size_t backlog)
    : capacity_(capacity == 0 ? 1 : capacity), backlog_(backlog) {
    outlets_.push_back(new Outlet(STDOUT_FILENO, "output"));
    outlets_.push_back(new Outlet(STDERR_FILENO, "error"));
    queue_.reserve(capacity_);
    // The writer takes no signal: SIGPIPE from a reader that went away must not end the program,
    // and SIGINT or SIGTERM belong to the thread that waits for them.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    thread_ = std::thread(&StreamWriter::run, this);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

StreamWriter::~StreamWriter() {
    {
        std::lock_guard lock(guard_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
    for (Outlet* outlet : outlets_) delete outlet;
}

StreamWriter& StreamWriter::shared() {
    // Never destroyed while the program runs: other objects' destructors may still print. At
    // exit the thread ends after one last attempt that does not wait.
    static StreamWriter* writer = [] {
        auto* made = new StreamWriter();
        std::atexit([] {
            StreamWriter& ending = StreamWriter::shared();
            {
                std::lock_guard lock(ending.guard_);
                ending.stopping_ = true;
            }
            ending.wake_.notify_one();
            if (ending.thread_.joinable())
                ending.thread_.join();
        });
        return made;
    }();
    return *writer;
}

bool StreamWriter::write(StandardStream stream, std::string text) {
    Line line;
    line.stream = stream;
    line.text = std::move(text);
    return push(std::move(line));
}

bool StreamWriter::writeCount(int32_t count) {
    Line line;
    line.isCount = true;
    line.count = count;
    return push(std::move(line));
}

bool StreamWriter::push(Line line) {
    std::lock_guard lock(guard_);
    if (stopping_ || queue_.size() >= capacity_) {
        ++droppedQueue_;
        return false;
    }
    queue_.push_back(std::move(line));
    ++queuedTotal_;
    return true;
}

void StreamWriter::writeBatch(std::vector<Line>& batch, std::uint64_t refused) {
    for (Outlet* outlet : outlets_) outlet->refresh();
    for (Line& line : batch) {
        Outlet& outlet = *outlets_[line.stream == StandardStream::Output ? 0 : 1];
        if (line.isCount) {
            char text[16];
            const int length = std::snprintf(text, sizeof text, "%d\n", line.count);
            outlet.accept(std::string_view(text, static_cast<std::size_t>(length)), backlog_);
        } else {
            outlet.accept(line.text, backlog_);
        }
    }
    if (refused > 0)
        outlets_[1]->noteDropped(refused);
    std::uint64_t dropped = 0;
    for (Outlet* outlet : outlets_) {
        outlet->writePending();
        dropped += outlet->droppedTotal();
    }
    batch.clear();
    std::lock_guard lock(guard_);
    droppedTotal_ = dropped;
}

void StreamWriter::run() {
    std::vector<Line> batch;
    batch.reserve(capacity_);
    std::unique_lock lock(guard_);
    for (;;) {
        wake_.wait_for(lock, kWriterNap, [&] { return stopping_ || flushers_ > 0; });
        batch.swap(queue_);
        const std::uint64_t taken = batch.size();
        // Lines the full queue refused came after the batch: counted after it, as standard
        // error's (the counter's lines are nearly all of them).
        const std::uint64_t refused = droppedQueue_;
        droppedQueue_ = 0;
        const bool stopping = stopping_;
        lock.unlock();
        writeBatch(batch, refused);
        lock.lock();
        handledTotal_ += taken;
        written_.notify_all();
        if (stopping && queue_.empty()) {
            lock.unlock();
            finishPending();
            return;
        }
    }
}

void StreamWriter::finishPending() {
    // A reader that is slow but reads gets the program's last lines; one that never reads costs
    // the exit at most this grace.
    const auto giveUp = std::chrono::steady_clock::now() + kExitGrace;
    for (;;) {
        bool idle = true;
        for (Outlet* outlet : outlets_) {
            outlet->writePending();
            idle = idle && outlet->idle();
        }
        if (idle || std::chrono::steady_clock::now() >= giveUp)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Lines nobody took to the end are told where they can still be read.
    for (Outlet* outlet : outlets_) {
        outlet->abandonPending();
        outlet->traceDropped();
    }
}

void StreamWriter::flush(std::chrono::milliseconds patience) {
    std::unique_lock lock(guard_);
    const std::uint64_t target = queuedTotal_;
    ++flushers_;
    wake_.notify_one();
    written_.wait_for(lock, patience, [&] { return handledTotal_ >= target || stopping_; });
    --flushers_;
}

std::uint64_t StreamWriter::droppedLines() const {
    std::lock_guard lock(guard_);
    return droppedTotal_ + droppedQueue_;
}

QueuedStream::Buffer::int_type QueuedStream::Buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    line_ += traits_type::to_char_type(c);
    if (c == '\n')
        sync();
    return c;
}

int QueuedStream::Buffer::sync() {
    if (!line_.empty())
        StreamWriter::shared().write(stream_, std::move(line_));
    line_.clear();
    return 0;
}

void printToStandardError(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string text = formatC(format, args);
    va_end(args);
    StreamWriter::shared().write(StandardStream::Error, std::move(text));
}

void printToStandardOutput(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string text = formatC(format, args);
    va_end(args);
    StreamWriter::shared().write(StandardStream::Output, std::move(text));
}

}  // namespace gantrix
