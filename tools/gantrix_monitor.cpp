// gantrix-monitor [port] [--count N]: listens for the controller's command packets on UDP and
// prints each datagram with its arrival time and its records decoded. It stands in for the renderer
// when a rig is checked. --count ends it after N datagrams (for scripts and tests).
#include <arpa/inet.h>
#include <netinet/in.h>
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

#include "startup/start_options.h"

#include "tools/monitor_format.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) {
    stopRequested = 1;
}

std::string arrivalTime() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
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
    "usage: gantrix-monitor [PORT] [--count N]\n"
    "       gantrix-monitor --help | --version\n"
    "\n"
    "Prints every command packet that arrives on UDP, with its arrival time and its records.\n"
    "\n"
    "  PORT        the UDP port to listen on, 1 to 65535 (default 6000)\n"
    "  --count N   end after N datagrams\n"
    "  --help, -h  print this help and exit\n"
    "  --version   print the program's version and exit\n";

int refuse(const std::string& why) {
    return program_start::refuse(kProgram, why, kUsage, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto answered = program_start::answer(
            program_start::firstRequest(program_start::argumentsOf(argc, argv)), kProgram, kUsage,
            std::cout))
        return *answered;
    long port = 6000;
    long count = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        char* end = nullptr;
        if (argument == "--count") {
            if (i + 1 == argc)
                return refuse("--count needs a number N");
            count = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || count < 1)
                return refuse(std::string("not a count of datagrams (1 or more): ") + argv[i]);
        } else if (argument.size() > 1 && argument[0] == '-') {
            return refuse("unknown option " + argument);
        } else {
            port = std::strtol(argv[i], &end, 10);
            if (argument.empty() || *end != '\0' || port < 1 || port > 65535)
                return refuse("not a UDP port (1 to 65535): " + argument);
        }
    }

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        std::perror("gantrix-monitor: socket");
        return 1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "gantrix-monitor: cannot listen on UDP port %ld: %s\n", port,
                     std::strerror(errno));
        return 1;
    }

    struct sigaction action {};
    action.sa_handler = onSignal;  // no SA_RESTART: a signal ends the blocking receive
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    std::printf("gantrix-monitor: listening for command packets on UDP port %ld\n", port);
    std::fflush(stdout);

    char buffer[65536];
    for (long received = 0; !stopRequested && (count < 0 || received < count);) {
        sockaddr_in sender{};
        socklen_t senderLength = sizeof sender;
        const ssize_t n = ::recvfrom(fd, buffer, sizeof buffer, 0,
                                     reinterpret_cast<sockaddr*>(&sender), &senderLength);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            std::perror("gantrix-monitor: recvfrom");
            break;
        }
        ++received;
        char host[INET_ADDRSTRLEN] = "?";
        inet_ntop(AF_INET, &sender.sin_addr, host, sizeof host);
        const std::string from = std::string(host) + ":" + std::to_string(ntohs(sender.sin_port));
        const std::string text =
            gantrix::describeDatagram(arrivalTime(), from, std::string_view(buffer, size_t(n)));
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
    ::close(fd);
    return 0;
}
