// gantrix-debugout: the debug-output viewer. Binds the controller's debug-output socket and prints
// every trace text that arrives, one per line, until Ctrl+C.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "controller/diag/log_folder.h"
#include "controller/diag/trace.h"
#include "startup/start_options.h"

namespace {
// The only state the handler and the receive loop share: a handler may store to a volatile
// sig_atomic_t while the interrupted code reads it.
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) {
    stopRequested = 1;
}

constexpr const char* kProgram = "gantrix-debugout";
constexpr const char* kUsage =
    "usage: gantrix-debugout\n"
    "       gantrix-debugout --help | --version\n"
    "\n"
    "Prints the link traces a running gantrix sends, one per line, until Ctrl+C.\n"
    "\n"
    "  --help, -h  print this help and exit\n"
    "  --version   print the program's version and exit\n";
}  // namespace

int main(int argc, char* argv[]) {
    // Answered before the socket is bound: a question must not take the place of a running viewer.
    const auto arguments = program_start::argumentsOf(argc, argv);
    if (const auto answered = program_start::answer(program_start::firstRequest(arguments),
                                                    kProgram, kUsage, std::cout))
        return *answered;
    if (!arguments.empty()) {
        // A lone "-" has size 1 and counts as a plain argument: "-x" gives "unknown option -x",
        // while "-" gives "takes no arguments: -".
        const std::string& first = arguments.front();
        return program_start::refuse(
            kProgram,
            (first.size() > 1 && first[0] == '-' ? "unknown option " : "takes no arguments: ") +
                first,
            kUsage, std::cerr);
    }
    gantrix::ensureLogFolder();
    const std::string path = gantrix::debugOutputSocketPath();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a fixed array that must also hold the ending zero, so a path of exactly its size
    // is refused too; the copy below then has room for size() + 1 bytes.
    if (path.size() >= sizeof address.sun_path) {
        std::fprintf(stderr, "gantrix-debugout: socket path too long: %s\n", path.c_str());
        return 1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    // A datagram socket keeps message borders: one recv returns one trace text, which becomes one
    // output line without any splitting here.
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ::unlink(path.c_str());  // a viewer that died leaves its socket file behind
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "gantrix-debugout: cannot listen on %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return 1;
    }
    struct sigaction action {};
    // The flags stay zero from the braces above, so without SA_RESTART a signal makes recv return
    // EINTR, and the loop gets to look at stopRequested.
    action.sa_handler = onSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    std::printf("gantrix-debugout: listening on %s\n", path.c_str());
    std::fflush(stdout);
    char buffer[2048];
    while (!stopRequested) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // recv adds no ending zero, so exactly n bytes are written; an empty datagram gives an
        // empty line.
        std::fwrite(buffer, 1, static_cast<size_t>(n), stdout);
        std::fputc('\n', stdout);
        // Into a pipe or file stdout is buffered in blocks, so without the flush a text would show
        // up late.
        std::fflush(stdout);
    }
    ::close(fd);
    ::unlink(path.c_str());
    return 0;
}
