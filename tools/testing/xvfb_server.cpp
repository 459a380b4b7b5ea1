#include "tools/testing/xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "tools/testing/child_process.h"

namespace gantrix::test_services {
namespace {

// Xvfb normally answers within a fraction of a second; a loaded CI machine gets generous slack.
constexpr auto kStartTimeout = std::chrono::seconds(20);

// Reads the display number Xvfb writes (digits and a line end) once it accepts connections.
// Empty when the pipe closes or the time runs out first.
std::string readDisplayNumber(int fd, std::string& error) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            error = "Xvfb did not report its display within " +
                    std::to_string(kStartTimeout.count()) + " s";
            return {};
        }
        pollfd waiting{fd, POLLIN, 0};
        const int ready = poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;  // the deadline check above ends the wait
        char chunk[32];
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            error = "Xvfb closed its display pipe without naming a display";
            return {};
        }
        text.append(chunk, static_cast<size_t>(got));
    }
    text.resize(text.find('\n'));
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        error = "Xvfb reported an unexpected display \"" + text + "\"";
        return {};
    }
    return text;
}

}  // namespace

XvfbServer::XvfbServer() : process_(std::make_unique<ChildProcess>("xvfb")) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = std::string("cannot create the display pipe: ") + std::strerror(errno);
        return;
    }
    const bool spawned = process_->spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen",
                                          "0", "1280x1024x24", "-nolisten", "tcp"},
                                         fds[1]);
    close(fds[1]);  // only Xvfb writes; the read then ends when it exits
    if (!spawned) {
        error_ = process_->error();
        close(fds[0]);
        return;
    }
    const std::string number = readDisplayNumber(fds[0], error_);
    close(fds[0]);
    if (number.empty()) {
        process_->terminate();
        error_ += " (Xvfb " +
                  (process_->exitDescription().empty() ? std::string("was stopped")
                                                       : process_->exitDescription()) +
                  "; its output: " + process_->outputTail() + ")";
        return;
    }
    display_ = ":" + number;
}

XvfbServer::~XvfbServer() = default;

bool XvfbServer::running() const {
    return !display_.empty() && process_->alive();
}

void XvfbServer::stop() {
    process_->terminate();
}

}  // namespace gantrix::test_services
