// gantrix-monitor [PORT] [--osc PORT] [--count N]: listens for the controller's command packets
// on UDP and prints each datagram with its arrival time and its records decoded. It stands in for
// the renderer when a rig is checked. With --osc it listens for Open Sound Control instead (or as
// well, when a packet PORT is given too) and prints each bundle and message decoded. --count ends
// it after N datagrams (for scripts and tests).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "startup/start_options.h"

#include "tools/monitor_format.h"
#include "tools/osc_monitor_format.h"

namespace {

// Read before each wait in main's loop; the handler does nothing but set it, and the closing of
// the sockets is left to main.
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) {
    stopRequested = 1;
}

std::string arrivalTime() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Both parts come from the one `now`: a second look at the clock could pair the second of one
    // moment with the milliseconds of the next. The remainder keeps the part below a second, so
    // 1234567 ms gives 567.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03lld", local.tm_hour, local.tm_min,
                  local.tm_sec, static_cast<long long>(millis));
    return text;
}

constexpr const char* kProgram = "gantrix-monitor";
constexpr const char* kUsage =
    "usage: gantrix-monitor [PORT] [--osc PORT] [--count N]\n"
    "       gantrix-monitor --help | --version\n"
    "\n"
    "Prints every command packet that arrives on UDP, with its arrival time and its records;\n"
    "with --osc, every Open Sound Control bundle and message, decoded.\n"
    "\n"
    "  PORT        the UDP port to listen on for packets, 1 to 65535 (default 6000; none\n"
    "              with --osc unless given)\n"
    "  --osc PORT  the UDP port to listen on for OSC\n"
    "  --count N   end after N datagrams\n"
    "  --help, -h  print this help and exit\n"
    "  --version   print the program's version and exit\n";

// Returns the status 2, so main can leave with `return refuse(...)` at any wrong argument.
int refuse(const std::string& why) {
    return program_start::refuse(kProgram, why, kUsage, std::cerr);
}

}  // namespace

// A UDP socket bound to `port` on every interface; -1 after saying why not.
int listenOn(long port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        std::perror("gantrix-monitor: socket");
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    // The cast loses nothing, because main passes on only ports that udpPort limited to 1 to
    // 65535, or 6000. Address and port both go in network byte order.
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // Printed before the close, which could overwrite errno.
        std::fprintf(stderr, "gantrix-monitor: cannot listen on UDP port %ld: %s\n", port,
                     std::strerror(errno));
        ::close(fd);
        return -1;
    }
    return fd;
}

int main(int argc, char** argv) {
    if (const auto answered = program_start::answer(
            program_start::firstRequest(program_start::argumentsOf(argc, argv)), kProgram, kUsage,
            std::cout))
        return *answered;
    // -1 stands for "not given" in all three; it can't clash with a given value, since ports and
    // counts below 1 are refused.
    long port = -1;
    long oscPort = -1;
    long count = -1;
    // The whole text must be a number: "60x" stops at the x and fails, "70000" is out of range,
    // and a number too big for long is clamped by strtol and so fails as well. `value` is written
    // even on failure, after which the callers leave main.
    auto udpPort = [](const std::string& text, long& value) {
        char* end = nullptr;
        value = std::strtol(text.c_str(), &end, 10);
        return !text.empty() && *end == '\0' && value >= 1 && value <= 65535;
    };
    // An option with a value moves `i` past it, so in "--osc 9000 6001" only 6001 is taken as the
    // packet PORT. When an option or PORT is repeated, the last one counts.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        char* end = nullptr;
        if (argument == "--count") {
            if (i + 1 == argc)
                return refuse("--count needs a number N");
            count = std::strtol(argv[++i], &end, 10);
            // An empty text passes the first test but converts to 0, so the second one refuses it.
            if (*end != '\0' || count < 1)
                return refuse(std::string("not a count of datagrams (1 or more): ") + argv[i]);
        } else if (argument == "--osc") {
            if (i + 1 == argc)
                return refuse("--osc needs a UDP PORT");
            if (!udpPort(argv[++i], oscPort))
                return refuse(std::string("not a UDP port (1 to 65535): ") + argv[i]);
        } else if (argument.size() > 1 && argument[0] == '-') {
            return refuse("unknown option " + argument);
        } else if (!udpPort(argument, port)) {
            return refuse("not a UDP port (1 to 65535): " + argument);
        }
    }
    // The default applies only when no port was named: "--osc 9000" alone opens no packet socket.
    if (port < 0 && oscPort < 0)
        port = 6000;

    // Up to two sockets: the packets' and the OSC one.
    struct Listener {
        int fd;
        bool osc;
    };
    std::vector<Listener> listeners;
    for (const auto& [listened, osc] : {std::pair{port, false}, std::pair{oscPort, true}}) {
        if (listened < 0)
            continue;
        const int fd = listenOn(listened);
        if (fd < 0) {
            // If the second port can't be bound, the first socket is closed again and the program
            // ends, rather than listening on half of what was asked.
            for (const Listener& l : listeners) ::close(l.fd);
            return 1;
        }
        listeners.push_back({fd, osc});
        std::printf("gantrix-monitor: listening for %s on UDP port %ld\n",
                    osc ? "OSC" : "command packets", listened);
    }
    // Whoever reads the output through a file or pipe can wait for these lines to know that the
    // ports are bound.
    std::fflush(stdout);

    struct sigaction action {};
    action.sa_handler = onSignal;  // no SA_RESTART: a signal ends the blocking wait
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    std::vector<pollfd> waits;
    // waits[i] and listeners[i] must stay the same socket: the loop finds readiness in one and the
    // descriptor and decoding in the other.
    for (const Listener& l : listeners) waits.push_back({l.fd, POLLIN, 0});
    // Larger than any UDP datagram can be, so none is cut; static keeps it off the stack.
    static char buffer[65536];
    // The loop has no step of its own: `received` grows inside, once per datagram, as one wait can
    // bring two.
    for (long received = 0; !stopRequested && (count < 0 || received < count);) {
        if (::poll(waits.data(), waits.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            std::perror("gantrix-monitor: poll");
            break;
        }
        // The count is tested again for each socket: with --count 1 and both sockets ready, only
        // the first is read.
        for (size_t i = 0; i < waits.size() && (count < 0 || received < count); ++i) {
            if ((waits[i].revents & POLLIN) == 0)
                continue;
            sockaddr_in sender{};
            socklen_t senderLength = sizeof sender;
            const ssize_t n = ::recvfrom(listeners[i].fd, buffer, sizeof buffer, 0,
                                         reinterpret_cast<sockaddr*>(&sender), &senderLength);
            // A failed receive is neither printed nor counted, so --count means datagrams that
            // really arrived.
            if (n < 0)
                continue;
            ++received;
            char host[INET_ADDRSTRLEN] = "?";
            inet_ntop(AF_INET, &sender.sin_addr, host, sizeof host);
            const std::string from =
                std::string(host) + ":" + std::to_string(ntohs(sender.sin_port));
            // A view into the shared buffer, valid until the next receive, so it is described and
            // printed within this round.
            const std::string_view datagram(buffer, size_t(n));
            const std::string text =
                listeners[i].osc ? gantrix::describeOscDatagram(arrivalTime(), from, datagram)
                                 : gantrix::describeDatagram(arrivalTime(), from, datagram);
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fflush(stdout);
        }
    }
    for (const Listener& l : listeners) ::close(l.fd);
    return 0;
}
