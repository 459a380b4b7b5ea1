#include "tools/testing/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace gantrix::test_services {
namespace {

constexpr auto kGracePeriod = std::chrono::seconds(3);
constexpr size_t kTailLength = 600;

}  // namespace

ChildProcess::ChildProcess(const std::string& tag) : folder_(tag) {
    if (folder_.path().empty()) {
        error_ = std::string("cannot create a temporary folder: ") + std::strerror(errno);
    } else {
        logPath_ = folder_.path() + "/output.log";
    }
}

ChildProcess::~ChildProcess() { terminate(); }

bool ChildProcess::spawn(const std::vector<std::string>& argv, int keepOpen) {
    if (logPath_.empty()) return false;  // error_ says why
    if (pid_ > 0) {
        error_ = "a process is already running";
        return false;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // dup2 onto the same number clears close-on-exec in the child only, so the parent can keep
    // the descriptor close-on-exec and no other child inherits it by accident.
    if (keepOpen >= 0) posix_spawn_file_actions_adddup2(&actions, keepOpen, keepOpen);

    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    pid_t pid = -1;
    const int result = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        error_ = "cannot start " + argv[0] + ": " + std::strerror(result);
        return false;
    }
    pid_ = pid;
    exitDescription_.clear();
    return true;
}

bool ChildProcess::alive() {
    if (pid_ <= 0) return false;
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == 0) return true;
    if (done == pid_) noteExit(status);
    pid_ = -1;
    return false;
}

void ChildProcess::terminate() {
    if (!alive()) return;
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kGracePeriod;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!alive()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid_, SIGKILL);
    int status = 0;
    if (waitpid(pid_, &status, 0) == pid_) noteExit(status);
    pid_ = -1;
}

std::string ChildProcess::outputTail() const {
    std::ifstream log(logPath_);
    std::ostringstream text;
    text << log.rdbuf();
    std::string all = text.str();
    if (all.size() > kTailLength) all = "..." + all.substr(all.size() - kTailLength);
    return all;
}

void ChildProcess::noteExit(int status) {
    if (WIFEXITED(status)) {
        exitDescription_ = "exited with status " + std::to_string(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
        exitDescription_ = "ended by signal " + std::to_string(WTERMSIG(status));
    } else {
        exitDescription_ = "ended";
    }
}

}  // namespace gantrix::test_services
