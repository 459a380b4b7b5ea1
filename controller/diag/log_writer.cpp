#include "controller/diag/log_writer.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "controller/diag/c_format.h"
#include "controller/diag/log_folder.h"
#include "controller/diag/log_rotation.h"

namespace gantrix {
namespace {

// The writer wakes by itself this often; producers wake it early only when the queue is half
// full, so queueing a line costs no system call.
constexpr auto kWriterNap = std::chrono::milliseconds(20);

constexpr const char* kDroppedNotice =
    "- Log: %llu log lines were dropped: the log writer could not keep up\n";

constexpr const char* kCannotOpenNotice = "- Log: cannot write %s: %s\n";

std::FILE* openLog(const std::string& path, const char* mode) {
    std::FILE* file = std::fopen(path.c_str(), mode);
    if (file == nullptr && ensureLogFolder())
        file = std::fopen(path.c_str(), mode);
    return file;
}

}  // namespace

// The open files. Touched by the writer thread only (by the caller once the thread has ended).
class LogWriter::Files {
public:
    explicit Files(const std::function<std::string()>& noticePath) : noticePath_(noticePath) {}
    ~Files() {
        endBatch();
        for (auto& [key, held] : held_) {
            if (held.file != nullptr)
                std::fclose(held.file);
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

    // Held logs are flushed once per batch (what a crash would lose is at most one batch);
    // reopened logs are closed, so a log deleted meanwhile is made again by the next batch.
    void endBatch() {
        for (auto& [key, held] : held_) {
            if (held.file != nullptr)
                std::fflush(held.file);
        }
        for (auto& [path, file] : reopened_) std::fclose(file);
        reopened_.clear();
    }

private:
    struct Held {
        LogPath path;
        std::FILE* file = nullptr;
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
        std::FILE* file = std::fopen(path.c_str(), "w");
        held_[record.path.get()] = Held{record.path, file};
        if (file == nullptr) {
            // The producer learns nothing (it never waits on the disk): the debug log says it.
            char reason[128];
            appendReopening(noticePath_(), formatC(kCannotOpenNotice, path.c_str(),
                                                   strerror_r(errno, reason, sizeof reason)));
            return;
        }
        if (!record.text.empty())
            std::fwrite(record.text.data(), 1, record.text.size(), file);
    }

    void close(const std::string* key) {
        const auto held = held_.find(key);
        if (held == held_.end())
            return;
        if (held->second.file != nullptr)
            std::fclose(held->second.file);
        held_.erase(held);
    }

    // Every record is written whole; a log that has passed the rotation limit after it is kept
    // as ".1" and the next record starts a new one.
    void appendHeld(const Record& record) {
        const auto held = held_.find(record.path.get());
        if (held == held_.end() || held->second.file == nullptr)
            return;
        const std::string_view text = textOf(record);
        std::fwrite(text.data(), 1, text.size(), held->second.file);
        rotateIfFull(held->second.file, *record.path);
    }

    void appendReopening(const std::string& path, std::string_view text) {
        auto open = reopened_.find(path);
        if (open == reopened_.end()) {
            std::FILE* file = openLog(path, "a");
            if (file == nullptr)
                return;
            open = reopened_.emplace(path, file).first;
        }
        std::fwrite(text.data(), 1, text.size(), open->second);
        const long size = std::ftell(open->second);
        if (size > 0 && static_cast<std::uintmax_t>(size) > logRotationLimit()) {
            std::fclose(open->second);
            reopened_.erase(open);
            keepAsPrevious(path);
        }
    }

    const std::function<std::string()>& noticePath_;
    std::map<const std::string*, Held> held_;
    std::map<std::string, std::FILE*> reopened_;
    std::string scratch_;
};

LogWriter::LogWriter(std::size_t capacity, std::function<std::string()> noticePath)
    : capacity_(capacity == 0 ? 1 : capacity),
      noticePath_(std::move(noticePath)),
      files_(std::make_unique<Files>(noticePath_)) {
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

void LogWriter::holdForTests(bool held) {
    {
        std::lock_guard lock(guard_);
        held_ = held;
    }
    wake_.notify_one();
}

}  // namespace gantrix
