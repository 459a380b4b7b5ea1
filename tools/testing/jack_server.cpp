#include "tools/testing/jack_server.h"

#include <fcntl.h>
#include <jack/jack.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "tools/testing/child_process.h"

namespace gantrix::test_services {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(20);
constexpr auto kProbePause = std::chrono::milliseconds(20);

constexpr auto kLockTimeout = std::chrono::seconds(60);
constexpr int kNameAttempts = 3;

// Only one process at a time runs JACK tests, so names need only differ within the process. Reusing
// the same few names also lets a server take over the registry entry a killed one left behind.
// The process id keeps names apart between processes: a long run (the session soak) lets other
// processes' tests run beside its server, and a probe must never reach another process's server.
std::string serverName() {
    static std::atomic<int> counter{0};
    return "gantrix-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

// The process's hold on the lock file, shared by all its JackLock objects.
std::mutex lockGuard;  // guards lockHolders and lockFd
int lockHolders = 0;
int lockFd = -1;

std::string lockPath() {
    return "/tmp/gantrix-jack-" + std::to_string(getuid()) + ".lock";
}

// libjack reports every refused connection on standard error; while the server is still coming
// up those refusals are expected, so the probe keeps them quiet.
void quietJackError(const char*) {}
void printJackError(const char* text) {
    std::fprintf(stderr, "%s\n", text);
}

}  // namespace

JackLock::JackLock() {
    std::lock_guard guard(lockGuard);
    if (lockHolders > 0) {
        ++lockHolders;
        held_ = true;
        return;
    }
    const std::string path = lockPath();
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        error_ = "cannot open the JACK test lock " + path + ": " + std::strerror(errno);
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + kLockTimeout;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            error_ = "cannot lock " + path + ": " + std::strerror(errno);
            close(fd);
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            error_ = "another process held the JACK test lock " + path + " for " +
                     std::to_string(kLockTimeout.count()) + " s";
            close(fd);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    lockFd = fd;
    lockHolders = 1;
    held_ = true;
}

JackLock::~JackLock() {
    if (!held_)
        return;
    std::lock_guard guard(lockGuard);
    if (--lockHolders == 0) {
        close(lockFd);  // releases the lock
        lockFd = -1;
    }
}

int JackLock::descriptor() const {
    std::lock_guard guard(lockGuard);
    return held_ ? lockFd : -1;
}

JackServer::JackServer(std::vector<std::string> serverOptions)
    : process_(std::make_unique<ChildProcess>("jackd")), options_(std::move(serverOptions)) {
    if (!lock_.held()) {
        error_ = lock_.error();
        return;
    }
    // A name can still be taken by a server a crashed test left behind; the next one is tried.
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        name_ = serverName();
        error_.clear();
        if (!spawnServer())
            return;
        if (waitUntilReady())
            return;
        process_->terminate();
        error_ += " (jackd -n " + name_ + " " +
                  (process_->exitDescription().empty() ? std::string("was stopped")
                                                       : process_->exitDescription()) +
                  "; its output: " + process_->outputTail() + ")";
    }
}

bool JackServer::spawnServer() {
    // A short period keeps MIDI latency in the tests to a few milliseconds.
    std::vector<std::string> command{"jackd", "--no-realtime", "-n", name_};
    command.insert(command.end(), options_.begin(), options_.end());
    command.insert(command.end(), {"-d", "dummy", "-r", "48000", "-p", "256"});
    if (!process_->spawn(command, lock_.descriptor())) {
        error_ = process_->error();
        return false;
    }
    return true;
}

JackServer::~JackServer() {
    process_->terminate();
}

bool JackServer::waitUntilReady() {
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    jack_set_error_function(quietJackError);
    bool ready = false;
    while (!ready) {
        if (!process_->alive()) {
            error_ = "jackd ended before a client could connect";
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            error_ = "no client could connect to jackd within " +
                     std::to_string(kStartTimeout.count()) + " s";
            break;
        }
        jack_status_t status{};
        jack_client_t* probe = jack_client_open(
            "gantrix-probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
            &status, name_.c_str());
        if (probe != nullptr) {
            jack_client_close(probe);
            ready = true;
        } else {
            std::this_thread::sleep_for(kProbePause);
        }
    }
    jack_set_error_function(printJackError);
    return ready;
}

bool JackServer::running() const {
    return error_.empty() && process_->alive();
}

void JackServer::makeDefault() const {
    setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
}

void JackServer::stop() {
    process_->terminate();
}

bool JackServer::restart() {
    process_->terminate();
    if (!lock_.held())
        return false;
    error_.clear();
    if (!spawnServer())
        return false;
    if (waitUntilReady())
        return true;
    error_ += " (jackd -n " + name_ + " restarted; its output: " + process_->outputTail() + ")";
    return false;
}

}  // namespace gantrix::test_services
