#include "controller/diag/trace.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "controller/diag/c_format.h"
#include "controller/diag/log_folder.h"
#include "controller/diag/log_rotation.h"

namespace gantrix {
namespace {

constexpr size_t kWindowTraceLimit =
    1024;  // the window formatter's buffer, terminating zero included

// Guards the append and rotation of debug.txt: both the window and the polling thread trace, and
// one must not rotate the file while the other writes to it, nor rotate the fresh file again.
std::mutex debugFileGuard;

std::FILE* openDebugFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "a+");
    if (file == nullptr && ensureLogFolder()) {
        file = std::fopen(path.c_str(), "a+");
    }
    return file;
}

// One write per call, so every line lands whole in one file; a file that has passed the limit is
// kept as "debug.txt.1" and the next trace starts a new one.
void appendToDebugFile(std::string_view text) {
    const std::string path = logFolder() + "debug.txt";
    std::lock_guard lock(debugFileGuard);
    std::FILE* file = openDebugFile(path);
    if (file == nullptr)
        return;
    std::fwrite(text.data(), 1, text.size(), file);
    const long size = std::ftell(file);
    std::fclose(file);
    if (size > 0 && static_cast<std::uintmax_t>(size) > logRotationLimit())
        keepAsPrevious(path);
}

}  // namespace

void traceToFile(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string line = formatC(format, args);
    va_end(args);
    line += '\n';
    appendToDebugFile(line);
}

void appendTraceLines(std::string_view lines) {
    if (lines.empty())
        return;
    appendToDebugFile(lines);
}

std::string debugOutputSocketPath() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime != nullptr && runtime[0] == '/') {
        std::string path = runtime;
        if (path.back() != '/')
            path += '/';
        return path + "gantrix-debugout.sock";
    }
    return logFolder() + "gantrix-debugout.sock";
}

void traceToWindow(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string text = formatC(format, args);
    va_end(args);
    if (text.size() > kWindowTraceLimit - 1)
        text.resize(kWindowTraceLimit - 1);

    const std::string path = debugOutputSocketPath();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    // A viewer that is not there (no socket file, or nobody bound) makes sendto fail at once.
    ::sendto(fd, text.data(), text.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&address),
             sizeof address);
    ::close(fd);
}

}  // namespace gantrix
