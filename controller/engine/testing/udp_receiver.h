#pragma once

// A UDP receiver on 127.0.0.1 for tests: binds an ephemeral port and hands back each datagram's
// exact bytes. Header-only so any test target can use it. Another loopback address (127.0.0.2)
// and a given port stand for a second machine listening on the same port.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace gantrix::testing {

class UdpReceiver {
public:
    explicit UdpReceiver(const char* host = "127.0.0.1", uint16_t port = 0) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0)
            throw std::runtime_error("UdpReceiver: socket() failed");
        sockaddr_in address{};
        address.sin_family = AF_INET;
        if (::inet_pton(AF_INET, host, &address.sin_addr) != 1) {
            ::close(fd_);
            throw std::runtime_error("UdpReceiver: not an IPv4 address");
        }
        address.sin_port = htons(port);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            throw std::runtime_error("UdpReceiver: bind() failed");
        }
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~UdpReceiver() { ::close(fd_); }
    UdpReceiver(const UdpReceiver&) = delete;
    UdpReceiver& operator=(const UdpReceiver&) = delete;

    uint16_t port() const { return port_; }

    // The next datagram, or nothing when none arrives within the wait.
    std::optional<std::string> receive(std::chrono::milliseconds wait = std::chrono::seconds(5)) {
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(wait.count())) <= 0)
            return std::nullopt;
        char buffer[65536];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n < 0)
            return std::nullopt;
        return std::string(buffer, static_cast<size_t>(n));
    }

    // Every datagram that arrives until none has come for `quiet`.
    std::vector<std::string> drain(
        std::chrono::milliseconds quiet = std::chrono::milliseconds(200)) {
        std::vector<std::string> all;
        while (auto datagram = receive(quiet)) all.push_back(*datagram);
        return all;
    }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

}  // namespace gantrix::testing
