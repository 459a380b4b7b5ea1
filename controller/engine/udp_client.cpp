#include "controller/engine/udp_client.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace gantrix {
namespace {

// Resolves the host to an IPv4 address and the name to print. A dotted address needs no lookup:
// asking reverse DNS for it would fail for any show-network address that has no reverse entry.
bool resolve(const std::string& host, in_addr& address, std::string& officialName, int& error) {
    if (inet_pton(AF_INET, host.c_str(), &address) == 1) {
        officialName = host;
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    error = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (error != 0 || found == nullptr) {
        if (error == EAI_SYSTEM)
            error = errno;
        if (error == 0)
            error = EAI_NONAME;
        return false;
    }
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    officialName = found->ai_canonname != nullptr ? found->ai_canonname : host;
    freeaddrinfo(found);
    return true;
}

}  // namespace

UDPClient::UDPClient(std::string host, uint16_t port) : host_(std::move(host)), port_(port) {}

UDPClient::~UDPClient() {
    close();
}

bool UDPClient::startup() {
    return true;
}

bool UDPClient::connect() {
    close();  // a second connect replaces the socket instead of leaking it
    in_addr address{};
    std::string officialName;
    int error = 0;
    if (!resolve(host_, address, officialName, error)) {
        std::fprintf(stderr, "Cannot resolve address [%s]: Error %d\n", host_.c_str(), error);
        return false;
    }

    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr = address;
    peer.sin_port = htons(port_);

    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0) {
        std::fprintf(stderr, "connect() failed: %d\n", errno);
        return false;
    }
    std::printf("UDPClient connecting to: %s\n", officialName.c_str());
    std::fflush(stdout);
    if (::connect(socket_, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        std::fprintf(stderr, "connect() failed: %d\n", errno);
        return false;
    }
    return true;
}

bool UDPClient::send(std::string_view text) {
    const int error = socket_ < 0                                                   ? EBADF
                      : ::send(socket_, text.data(), text.size(), MSG_NOSIGNAL) < 0 ? errno
                                                                                    : 0;
    if (error != 0) {
        // A refusing server (ICMP port unreachable) fails every other send: one line for the
        // whole stretch instead of one every cycle.
        if (!failing_)
            std::fprintf(
                stderr,
                "send() failed: error %d (server %s:%u; said once until sending works again)\n",
                error, host_.c_str(), port_);
        failing_ = true;
        sentSinceFailure_ = 0;
        return false;
    }
    if (failing_ && ++sentSinceFailure_ >= kSendsToRecover) {
        failing_ = false;
        std::fprintf(stderr, "send() works again (server %s:%u)\n", host_.c_str(), port_);
    }
    return true;
}

bool UDPClient::close() {
    if (socket_ < 0)
        return true;
    const bool closed = ::close(socket_) == 0;
    // Forget the number at once: keeping it would let a later send reach whatever socket the
    // process opens next under the same number.
    socket_ = -1;
    return closed;
}

}  // namespace gantrix
