#include "controller/engine/udp_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "controller/diag/stream_writer.h"

namespace gantrix {

namespace {
// Why a name did not resolve, in words where the lookup gave them.
std::string lookupWhy(const DestinationAddress& address) {
    return address.why().empty() ? "error " + std::to_string(address.error()) : address.why();
}
}  // namespace

UDPClient::UDPClient(std::string host, uint16_t port, HostLookup lookUp,
                     std::chrono::milliseconds lookUpEvery)
    : host_(std::move(host)), port_(port), address_(host_, std::move(lookUp), lookUpEvery) {}

UDPClient::~UDPClient() {
    close();
}

bool UDPClient::startup() {
    return true;
}

bool UDPClient::connect() {
    close();  // a second connect replaces the socket instead of leaking it
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0) {
        printToStandardError("connect() failed: %d\n", errno);
        return false;
    }
    address_.startSession();
    const DestinationAddress::News news = address_.refresh();
    if (!news.moved && address_.known() && !connectSocket())
        return false;
    refreshAddress(news);
    return address_.known() || !news.failed;
}

bool UDPClient::connectSocket() {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr = address_.address();
    peer.sin_port = htons(port_);
    printToStandardOutput("UDPClient connecting to: %s\n", address_.addressName().c_str());
    if (::connect(socket_, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        printToStandardError("connect() failed: %d\n", errno);
        return false;
    }
    return true;
}

void UDPClient::refreshAddress(const DestinationAddress::News& news) {
    if (news.moved && socket_ >= 0)
        connectSocket();
    if (news.failed) {
        // Said once for the whole stretch; the lookup thread keeps trying meanwhile.
        const std::string lastAddress =
            address_.known() ? "sending on to " + address_.addressText() + ", " : std::string();
        printToStandardError(
            "Cannot resolve address [%s]: Error %d (server %s:%u; %slooked up again "
            "every %d s; said once until it resolves)\n",
            host_.c_str(), address_.error(), host_.c_str(), port_, lastAddress.c_str(),
            address_.lookUpEverySeconds());
        health_.noteFailure("cannot resolve " + host_ + ": " + lookupWhy(address_));
    }
    if (news.resolvesAgain)
        printToStandardError("Address [%s] resolves again: %s (server %s:%u)\n", host_.c_str(),
                             address_.addressText().c_str(), host_.c_str(), port_);
}

bool UDPClient::send(std::string_view text) {
    if (socket_ >= 0) {
        refreshAddress(address_.refresh());
        if (!address_.known())
            return false;  // the name has not resolved: said by refreshAddress, once
    }
    const int error = socket_ < 0 ? EBADF
                      : ::send(socket_, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0
                          ? errno
                          : 0;
    if (error != 0) {
        // A refusing server (ICMP port unreachable) fails every other send: one line for the
        // whole stretch instead of one every cycle.
        if (!failing_) {
            printToStandardError(
                "send() failed: error %d (server %s:%u; said once until sending works again)\n",
                error, host_.c_str(), port_);
            health_.noteFailure("send() failed: " + std::string(std::strerror(error)) + " (error " +
                                std::to_string(error) + ")");
        }
        failing_ = true;
        sentSinceFailure_ = 0;
        return false;
    }
    health_.countSent();
    if (failing_ && ++sentSinceFailure_ >= kSendsToRecover) {
        failing_ = false;
        printToStandardError("send() works again (server %s:%u)\n", host_.c_str(), port_);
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
