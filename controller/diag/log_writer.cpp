#include "controller/diag/log_writer.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>

#include "controller/diag/c_format.h"
#include "controller/diag/log_folder.h"
#include "controller/diag/log_rotation.h"
#include "controller/diag/stream_writer.h"

namespace gantrix {
namespace {

// The writer wakes by itself this often; producers wake it early only when the queue is half
// full, so queueing a line costs no system call.
constexpr auto kWriterNap = std::chrono::milliseconds(20);

// A failing disk must write again this long before "works again" is said, so a disk on the
// edge of full does not say both every batch.
constexpr auto kRecoveryQuiet = std::chrono::seconds(1);

constexpr const char* kDroppedNotice =
    "- Log: %llu log lines were dropped: the log writer could not keep up\n";

constexpr const char* kCannotOpenNotice = "- Log: cannot write %s: %s\n";

constexpr const char* kLostNotice = "- Log: %llu lines were lost from %s to %s: %s\n";

constexpr const char* kFailingNotice =
    "Log: cannot write %s: %s; log lines are lost until writing works again";
constexpr const char* kWorksAgainNotice = "Log: writing works again (%llu lines lost)";

int openLog(const std::string& path, int flags) {
    flags |= O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
    int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0 && errno == ENOENT && ensureLogFolder())
        fd = ::open(path.c_str(), flags, 0644);
    return fd;
}

std::uint64_t lineCount(std::string_view text) {
    std::uint64_t lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

std::string reasonText(int error) {
    char reason[128];
    return strerror_r(error, reason, sizeof reason);
}

std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Test-only: the error every log write fails with (0: none).
std::atomic<int> failingWritesForTests{0};

}  // namespace

// The open files. Touched by the writer thread only (by the caller once the thread has ended).
//
// Every write is of whole lines: a write the disk cuts short is taken back to its last whole
// line (the file truncated there), so a full disk never leaves half a line that runs into the
// next. What was lost is counted per log, and the log's next write starts with one line that says
// how many lines over which time.
class LogWriter::Files {
public:
    Files(const std::function<std::string()>& noticePath,
          const std::function<void(std::string)>& announce)
        : noticePath_(noticePath), announce_(announce) {}
    ~Files() {
        endBatch();
        for (auto& [key, held] : held_) {
            if (held.fd >= 0)
                ::close(held.fd);
        }
    }

    void write(const Record& record) {
        switch (record.kind) {
            case Kind::Start:
                start(record);
                break;
            case Kind::Close:
                close(record.path.get());
                break;
            case Kind::Append:
                appendHeld(record);
                break;
            case Kind::AppendReopening:
                appendReopening(*record.path, textOf(record));
                break;
            case Kind::DropNotice:
                appendReopening(
                    noticePath_(),
                    formatC(kDroppedNotice, static_cast<unsigned long long>(record.dropped)));
                break;
        }
    }

    // Reopened logs are closed after each batch, so a log deleted meanwhile is made again by the
    // next batch; a failing disk that wrote a whole batch again (and some time has passed) is
    // said to work again.
    void endBatch() {
        for (auto& [path, open] : reopened_) ::close(open.fd);
        reopened_.clear();
        if (failing_ && !batchFailed_ && batchWrote_ &&
            std::chrono::steady_clock::now() - lastFailure_ >= kRecoveryQuiet) {
            failing_ = false;
            announce_(formatC(kWorksAgainNotice, static_cast<unsigned long long>(episodeLost_)));
            episodeLost_ = 0;
        }
        batchFailed_ = false;
        batchWrote_ = false;
    }

private:
    struct Held {
        LogPath path;
        int fd = -1;
        std::uintmax_t size = 0;
    };
    struct Loss {
        std::uint64_t lines = 0;
        std::chrono::system_clock::time_point first;
        std::chrono::system_clock::time_point last;
        int error = 0;
    };

    std::string_view textOf(const Record& record) {
        if (record.lines) {
            scratch_.clear();
            record.lines->appendTo(scratch_);
            return scratch_;
        }
        if (!record.fixedText.empty())
            return record.fixedText;
        return record.text;
    }

    void start(const Record& record) {
        close(record.path.get());
        const std::string& path = *record.path;
        if (record.how == LogStart::KeepPrevious)
            keepAsPrevious(path);
        const int fd = openLog(path, O_TRUNC);
        Held& held = held_[record.path.get()];
        held = Held{record.path, fd, 0};
        if (fd < 0) {
            // The producer learns nothing (it never waits on the disk): the debug log says it.
            const int error = errno;
            appendReopening(noticePath_(),
                            formatC(kCannotOpenNotice, path.c_str(), reasonText(error).c_str()));
            noteLoss(path, lineCount(record.text), error);
            return;
        }
        if (!record.text.empty())
            writeLines(held.fd, held.size, path, record.text);
    }

    void close(const std::string* key) {
        const auto held = held_.find(key);
        if (held == held_.end())
            return;
        if (held->second.fd >= 0)
            ::close(held->second.fd);
        held_.erase(held);
    }

    // A log that has passed the rotation limit after a record is kept as ".1" and the next record
    // starts a new one.
    void appendHeld(const Record& record) {
        const auto found = held_.find(record.path.get());
        if (found == held_.end())
            return;
        Held& held = found->second;
        if (held.fd < 0) {
            // The log could not be made at its start: tried again, its lines counted as lost.
            held.fd = openLog(*record.path, 0);
            if (held.fd < 0) {
                const int error = errno;
                noteLoss(*record.path, lineCount(textOf(record)), error);
                return;
            }
            held.size = fileSize(held.fd);
        }
        writeLines(held.fd, held.size, *record.path, textOf(record));
        if (held.size > logRotationLimit()) {
            ::close(held.fd);
            const bool kept = keepAsPrevious(*record.path);
            held.fd = openLog(*record.path, kept ? O_TRUNC : 0);
            held.size = held.fd >= 0 && !kept ? fileSize(held.fd) : 0;
        }
    }

    void appendReopening(const std::string& path, std::string_view text) {
        auto open = reopened_.find(path);
        if (open == reopened_.end()) {
            const int fd = openLog(path, 0);
            if (fd < 0) {
                const int error = errno;
                noteLoss(path, lineCount(text), error);
                return;
            }
            open = reopened_.emplace(path, Held{nullptr, fd, fileSize(fd)}).first;
        }
        Held& held = open->second;
        writeLines(held.fd, held.size, path, text);
        if (held.size > logRotationLimit()) {
            ::close(held.fd);
            reopened_.erase(open);
            keepAsPrevious(path);
        }
    }

    static std::uintmax_t fileSize(int fd) {
        struct stat status {};
        return ::fstat(fd, &status) == 0 ? static_cast<std::uintmax_t>(status.st_size) : 0;
    }

    // Writes `text` (whole lines) at the end of the log, first the line about lines lost before
    // it. `size` is the log's size, kept up to date.
    void writeLines(int fd, std::uintmax_t& size, const std::string& path, std::string_view text) {
        const auto loss = losses_.find(path);
        if (loss != losses_.end()) {
            const Loss& lost = loss->second;
            const std::string notice =
                formatC(kLostNotice, static_cast<unsigned long long>(lost.lines),
                        clockText(lost.first).c_str(), clockText(lost.last).c_str(),
                        reasonText(lost.error).c_str());
            if (!writeWhole(fd, size, path, notice)) {
                noteLoss(path, lineCount(text), lastError_);
                return;
            }
            losses_.erase(loss);
        }
        if (!writeWhole(fd, size, path, text))
            noteLoss(path, lineCount(text.substr(lastKept_)), lastError_);
    }

    // Writes whole lines or none: a write cut short is taken back to its last line end. False
    // (lastError_ and lastKept_, the bytes of `text` kept, set) when not all of it was written.
    bool writeWhole(int fd, std::uintmax_t& size, const std::string& path, std::string_view text) {
        std::size_t written = 0;
        int error = failingWritesForTests.load(std::memory_order_relaxed);
        while (error == 0 && written < text.size()) {
            const ssize_t result = ::write(fd, text.data() + written, text.size() - written);
            if (result > 0)
                written += static_cast<std::size_t>(result);
            else if (result < 0 && errno != EINTR)
                error = errno;
            else if (result == 0)
                error = EIO;
        }
        if (error == 0) {
            size += written;
            batchWrote_ = true;
            return true;
        }
        const std::size_t lineEnd =
            written == 0 ? std::string_view::npos : text.substr(0, written).rfind('\n');
        const std::size_t kept = lineEnd == std::string_view::npos ? 0 : lineEnd + 1;
        if (kept < written && ::ftruncate(fd, static_cast<off_t>(size + kept)) != 0) {
            // The half line cannot be taken back: end it, so the next line starts on its own.
            ::write(fd, "\n", 1);
        }
        size += kept;
        lastKept_ = kept;
        lastError_ = error;
        (void)path;
        return false;
    }

    void noteLoss(const std::string& path, std::uint64_t lines, int error) {
        const auto now = std::chrono::system_clock::now();
        Loss& loss = losses_[path];
        if (loss.lines == 0)
            loss.first = now;
        loss.last = now;
        loss.lines += lines;
        loss.error = error;
        episodeLost_ += lines;
        batchFailed_ = true;
        lastFailure_ = std::chrono::steady_clock::now();
        if (!failing_) {
            failing_ = true;
            announce_(formatC(kFailingNotice, fileNameOf(path).c_str(), reasonText(error).c_str()));
        }
    }

    const std::function<std::string()>& noticePath_;
    const std::function<void(std::string)>& announce_;
    std::map<const std::string*, Held> held_;
    std::map<std::string, Held> reopened_;
    std::map<std::string, Loss> losses_;  // per log path: lines lost since it last wrote
    std::string scratch_;
    int lastError_ = 0;
    std::size_t lastKept_ = 0;
    bool failing_ = false;      // said to fail, not yet said to work again
    bool batchFailed_ = false;  // a write of this batch failed
    bool batchWrote_ = false;   // a write of this batch went through
    std::uint64_t episodeLost_ = 0;
    std::chrono::steady_clock::time_point lastFailure_;
};

LogWriter::LogWriter(std::size_t capacity, std::function<std::string()> noticePath)
    : capacity_(capacity == 0 ? 1 : capacity),
      noticePath_(std::move(noticePath)),
      announce_([this](std::string text) { announce(std::move(text)); }),
      files_(std::make_unique<Files>(noticePath_, announce_)) {
    queue_.reserve(capacity_ + 16);
    ownerProcess_ = ::getpid();
    // The writer takes no signal: a program that waits for SIGINT or SIGTERM on one thread must
    // get it there, to stop its session and have the logs written.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    thread_ = std::thread(&LogWriter::run, this);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

LogWriter::~LogWriter() {
    shutdown();
}

LogWriter& LogWriter::shared() {
    // Never destroyed: traces made by other objects' destructors at exit still find it. What is
    // queued is written at exit.
    static LogWriter* writer = [] {
        // A log that reaches the file size limit (ulimit -f) fails its write like a full disk
        // instead of ending the program.
        ::signal(SIGXFSZ, SIG_IGN);
        auto* made = new LogWriter(kDefaultCapacity, [] { return logFilePath("debug.txt"); });
        std::atexit([] { LogWriter::shared().shutdown(); });
        return made;
    }();
    return *writer;
}

void LogWriter::start(const LogPath& path, LogStart how, std::string firstText) {
    Record record;
    record.kind = Kind::Start;
    record.how = how;
    record.path = path;
    record.text = std::move(firstText);
    pushControl(std::move(record));
}

void LogWriter::close(const LogPath& path) {
    Record record;
    record.kind = Kind::Close;
    record.path = path;
    pushControl(std::move(record));
}

bool LogWriter::append(const LogPath& path, std::string text) {
    Record record;
    record.path = path;
    record.text = std::move(text);
    return pushLine(std::move(record));
}

bool LogWriter::appendFixed(const LogPath& path, std::string_view fixedText) {
    Record record;
    record.path = path;
    record.fixedText = fixedText;
    return pushLine(std::move(record));
}

bool LogWriter::append(const LogPath& path, std::unique_ptr<LogLines> lines) {
    Record record;
    record.path = path;
    record.lines = std::move(lines);
    return pushLine(std::move(record));
}

bool LogWriter::appendReopening(const LogPath& path, std::string text) {
    Record record;
    record.kind = Kind::AppendReopening;
    record.path = path;
    record.text = std::move(text);
    return pushLine(std::move(record));
}

bool LogWriter::appendReopening(const LogPath& path, std::unique_ptr<LogLines> lines) {
    Record record;
    record.kind = Kind::AppendReopening;
    record.path = path;
    record.lines = std::move(lines);
    return pushLine(std::move(record));
}

bool LogWriter::pushLine(Record record) {
    std::unique_lock lock(guard_);
    if (stopped_) {
        files_->write(record);
        files_->endBatch();
        return true;
    }
    if (queuedLines_ >= capacity_) {
        // Counted outside the guard: counting formatted lines may cost their formatting.
        lock.unlock();
        const std::size_t lineCount = record.lines ? record.lines->count() : 1;
        lock.lock();
        droppedPending_ += lineCount;
        droppedTotal_ += lineCount;
        return false;
    }
    queueDropNotice();
    queue_.push_back(std::move(record));
    ++queuedTotal_;
    ++queuedLines_;
    const bool wake = writerWaiting_ && queuedLines_ * 2 >= capacity_;
    lock.unlock();
    if (wake)
        wake_.notify_one();
    return true;
}

void LogWriter::pushControl(Record record) {
    std::unique_lock lock(guard_);
    if (stopped_) {
        files_->write(record);
        files_->endBatch();
        return;
    }
    queue_.push_back(std::move(record));
    ++queuedTotal_;
}

void LogWriter::queueDropNotice() {
    if (droppedPending_ == 0)
        return;
    Record notice;
    notice.kind = Kind::DropNotice;
    notice.dropped = droppedPending_;
    droppedPending_ = 0;
    queue_.push_back(std::move(notice));
    ++queuedTotal_;
}

void LogWriter::run() {
    std::vector<Record> batch;
    batch.reserve(capacity_ + 16);
    std::unique_lock lock(guard_);
    for (;;) {
        writerWaiting_ = true;
        const auto draining = [&] { return !held_ || flushers_ > 0 || stopping_; };
        wake_.wait_for(lock, kWriterNap,
                       [&] { return stopping_ || (draining() && !queue_.empty()); });
        writerWaiting_ = false;
        if (!draining())
            continue;
        if (queue_.empty()) {
            if (stopping_)
                return;
            continue;
        }
        batch.swap(queue_);
        queuedLines_ = 0;
        lock.unlock();
        for (const Record& record : batch) files_->write(record);
        files_->endBatch();
        const std::size_t count = batch.size();
        batch.clear();
        lock.lock();
        writtenTotal_ += count;
        written_.notify_all();
    }
}

void LogWriter::flush() {
    std::unique_lock lock(guard_);
    if (stopped_)
        return;
    queueDropNotice();
    const std::uint64_t target = queuedTotal_;
    ++flushers_;
    wake_.notify_one();
    written_.wait(lock, [&] { return writtenTotal_ >= target; });
    --flushers_;
}

void LogWriter::shutdown() {
    if (::getpid() != ownerProcess_) {
        // A forked child that exits normally: the writer thread stayed in the parent, so the
        // child writes what it queued itself.
        std::lock_guard lock(guard_);
        stopping_ = true;
        stopped_ = true;
        for (const Record& record : queue_) files_->write(record);
        files_->endBatch();
        queue_.clear();
        return;
    }
    {
        std::lock_guard lock(guard_);
        if (stopping_)
            return;
        queueDropNotice();
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    std::lock_guard lock(guard_);
    stopped_ = true;
    // Records queued while the thread was ending are written here.
    for (const Record& record : queue_) files_->write(record);
    files_->endBatch();
    writtenTotal_ += queue_.size();
    queue_.clear();
    written_.notify_all();
}

std::uint64_t LogWriter::droppedLines() const {
    std::lock_guard lock(guard_);
    return droppedTotal_;
}

void LogWriter::announce(std::string text) {
    // Said where the user looks: standard error (never waited for) and, through notice(), the
    // window's status bar.
    StreamWriter::shared().write(StandardStream::Error, text + "\n");
    std::lock_guard lock(guard_);
    notice_ = std::move(text);
    ++noticeNumber_;
}

LogWriter::Notice LogWriter::notice() const {
    std::lock_guard lock(guard_);
    return Notice{noticeNumber_, notice_};
}

void LogWriter::failWritesForTests(int error) {
    failingWritesForTests.store(error, std::memory_order_relaxed);
}

void LogWriter::holdForTests(bool held) {
    {
        std::lock_guard lock(guard_);
        held_ = held;
    }
    wake_.notify_one();
}

}  // namespace gantrix
