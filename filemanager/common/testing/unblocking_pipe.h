#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

namespace toblins::testing {

// Runs `read` on a named pipe made at `path` that no one writes to. A read that opens the pipe
// with a blocking open would wait for ever: after five seconds a writer opens and closes the pipe
// to free it, and the result says it had to (the test then fails instead of hanging).
struct PipeReadResult {
    bool waited = false;  // the read was still waiting after five seconds
    bool read = false;    // what `read` returned
};

inline PipeReadResult readFromIdlePipe(const std::string& path, std::function<bool()> read) {
    PipeReadResult result;
    if (::mkfifo(path.c_str(), 0600) != 0) {
        result.waited = true;
        return result;
    }
    auto done = std::async(std::launch::async, std::move(read));
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
        result.waited = true;
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    }
    result.read = done.get();
    return result;
}

}  // namespace toblins::testing
