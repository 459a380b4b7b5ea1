#include "controller/diag/trace.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "controller/diag/c_format.h"
#include "controller/diag/log_folder.h"
#include "controller/diag/log_writer.h"

namespace gantrix {
namespace {

constexpr size_t kWindowTraceLimit =
    1024;  // the window formatter's buffer, terminating zero included

// The debug log's path, read anew for every trace (a test may move the log folder).
LogPath debugFilePath() {
    return makeLogPath(logFolder() + "debug.txt");
}

}  // namespace

void traceToFile(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string line = formatC(format, args);
    va_end(args);
    line += '\n';
    LogWriter::shared().appendReopening(debugFilePath(), std::move(line));
}

void appendTraceLines(std::string_view lines) {
    if (lines.empty())
        return;
    LogWriter::shared().appendReopening(debugFilePath(), std::string(lines));
}

void appendTraceLines(std::unique_ptr<LogLines> lines) {
    if (lines == nullptr)
        return;
    LogWriter::shared().appendReopening(debugFilePath(), std::move(lines));
}

void flushLogs() {
    LogWriter::shared().flush();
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
    // A viewer that is not there (no socket file, or nobody bound) makes sendto fail at once; a
    // viewer that stopped reading fills its queue, and then the text is dropped, not waited for.
    ::sendto(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
             reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::close(fd);
}

}  // namespace gantrix
