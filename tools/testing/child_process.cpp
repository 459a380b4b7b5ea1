#include "tools/testing/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace gantrix::test_services {
namespace {

// jackd and Xvfb end within milliseconds of SIGTERM; a loaded machine gets generous slack before
// SIGKILL, which would leave a JACK server's registration behind.
constexpr auto kGracePeriod = std::chrono::seconds(10);
constexpr size_t kTailLength = 600;

// The full path of `name` as execvp would find it; empty when there is none.
std::string findProgram(const std::string& name) {
    if (name.find('/') != std::string::npos)
        return name;
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t begin = 0;
    while (begin <= folders.size()) {
        size_t end = folders.find(':', begin);
        if (end == std::string::npos)
            end = folders.size();
        std::string folder = folders.substr(begin, end - begin);
        if (folder.empty())
            folder = ".";
        const std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        begin = end + 1;
    }
    return {};
}

}  // namespace

ChildProcess::ChildProcess(const std::string& tag) : folder_(tag) {
    if (folder_.path().empty()) {
        error_ = std::string("cannot create a temporary folder: ") + std::strerror(errno);
    } else {
        logPath_ = folder_.path() + "/output.log";
    }
}

ChildProcess::~ChildProcess() {
    terminate();
}

bool ChildProcess::spawn(const std::vector<std::string>& argv, int keepOpen) {
    if (logPath_.empty())
        return false;  // error_ says why
    if (pid_ > 0) {
        error_ = "a process is already running";
        return false;
    }
    const std::string program = findProgram(argv[0]);
    if (program.empty()) {
        error_ = "cannot start " + argv[0] + ": not found in PATH";
        return false;
    }

    // Everything the child needs is prepared here: between fork and exec it may only make
    // async-signal-safe calls, as other threads of the test may hold locks.
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid < 0) {
        error_ = std::string("cannot fork: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        // The service ends with the test even when the test crashes: a crashed test must not
        // leave an X or JACK server behind.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        const int input = open("/dev/null", O_RDONLY);
        const int output = open(logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (input < 0 || output < 0)
            _exit(127);
        dup2(input, 0);
        dup2(output, 1);
        dup2(output, 2);
        if (keepOpen >= 0)
            fcntl(keepOpen, F_SETFD, 0);  // inherited under its own number
        execve(program.c_str(), args.data(), environ);
        _exit(127);
    }
    pid_ = pid;
    exitDescription_.clear();
    return true;
}

bool ChildProcess::alive() {
    if (pid_ <= 0)
        return false;
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == 0)
        return true;
    if (done == pid_)
        noteExit(status);
    pid_ = -1;
    return false;
}

void ChildProcess::terminate() {
    if (!alive())
        return;
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kGracePeriod;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!alive())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid_, SIGKILL);
    int status = 0;
    if (waitpid(pid_, &status, 0) == pid_)
        noteExit(status);
    pid_ = -1;
}

std::string ChildProcess::outputTail() const {
    std::ifstream log(logPath_);
    std::ostringstream text;
    text << log.rdbuf();
    std::string all = text.str();
    if (all.size() > kTailLength)
        all = "..." + all.substr(all.size() - kTailLength);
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
