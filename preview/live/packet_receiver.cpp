/*
 * Runs one thread that waits in poll() on a pipe and one or two UDP sockets, and turns each
 * datagram into records for the inbox. start() opens the sockets and the pipe before the thread
 * exists; stop() writes to the pipe, joins the thread and only then closes the descriptors, so the
 * thread does not poll a closed one. The socket a datagram came in on decides whether oscRecords
 * or decodePacket reads it.
 */
#include "preview/live/packet_receiver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <lo/lo.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "controller/engine/decode_packet.h"
#include "preview/live/osc_records.h"

namespace gantrix::preview {

namespace {

// A UDP length field has 16 bits, so no datagram is cut to fit this buffer.
constexpr std::size_t kMaxDatagram = 65536;

// A UDP socket bound to host:port, or -1 with `why` said.
int listenOn(const std::string& host, uint16_t port, uint16_t& bound, std::string& why) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
        why = "not an IPv4 address: " + host;
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        why = std::string("no socket: ") + std::strerror(errno);
        return -1;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        why = "cannot listen on " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    // Asks the system for the port in use, since bind() picks a free one when `port` is 0.
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    bound = ntohs(address.sin_port);
    return fd;
}

}  // namespace

std::string PacketReceiver::start(const std::string& host, uint16_t packetPort, uint16_t oscPort) {
    // Ends an earlier run first, so its thread and descriptors are not overwritten below.
    stop();
    std::string why;
    packetSocket_ = listenOn(host, packetPort, boundPacketPort_, why);
    if (packetSocket_ < 0) {
        return why;
    }
    if (oscPort != 0) {
        uint16_t bound = 0;
        oscSocket_ = listenOn(host, oscPort, bound, why);
        if (oscSocket_ < 0) {
            stop();
            return why;
        }
    }
    if (::pipe2(wake_, O_CLOEXEC) != 0) {
        why = std::string("no pipe: ") + std::strerror(errno);
        stop();
        return why;
    }
    thread_ = std::thread([this] { run(); });
    return {};
}

void PacketReceiver::stop() {
    if (thread_.joinable()) {
        const char stopNow = 0;
        // The byte's value does not matter: any event on the pipe's read end makes run() return.
        [[maybe_unused]] const ssize_t written = ::write(wake_[1], &stopNow, 1);
        thread_.join();
    }
    // Each descriptor goes back to -1, so a second stop(), as from the destructor, closes nothing
    // twice.
    for (int* fd : {&packetSocket_, &oscSocket_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0) {
            ::close(*fd);
        }
        *fd = -1;
    }
}

void PacketReceiver::run() {
    const auto buffer = std::make_unique<char[]>(kMaxDatagram);
    pollfd waits[3] = {{wake_[0], POLLIN, 0}, {packetSocket_, POLLIN, 0}, {oscSocket_, POLLIN, 0}};
    const nfds_t count = oscSocket_ >= 0 ? 3 : 2;
    for (;;) {
        if (::poll(waits, count, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // Looked at before the sockets, so a steady stream of datagrams cannot hold up stop().
        if (waits[0].revents != 0) {
            return;
        }
        for (nfds_t w = 1; w < count; ++w) {
            if (waits[w].revents == 0) {
                continue;
            }
            // Does not block if the datagram is gone after poll() reported it, which would keep
            // the thread from seeing the pipe. One datagram is read per socket and round; poll()
            // returns at once while more are queued.
            const ssize_t size = ::recv(waits[w].fd, buffer.get(), kMaxDatagram, MSG_DONTWAIT);
            if (size >= 0) {
                receive(buffer.get(), static_cast<std::size_t>(size), w == 2);
            }
        }
    }
}

void PacketReceiver::receive(const char* data, std::size_t size, bool osc) {
    const auto at = std::chrono::steady_clock::now();
    if (osc) {
        Batch records;
        if (!oscRecords(data, size, records)) {
            notUnderstood_.fetch_add(1);
            return;
        }
        inbox_.put(records, at);
        return;
    }
    std::string_view text(data, size);
    // Senders may end the text with a terminator or a newline; both are taken off before decoding.
    while (!text.empty() && (text.back() == '\0' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    const auto records = decodePacket(text);
    if (!records) {
        notUnderstood_.fetch_add(1);
        return;
    }
    inbox_.put(*records, at);
}

}  // namespace gantrix::preview
