/*
 * Turns UDP datagrams into scaled control values for another thread to collect. start() binds the
 * socket and launches run(), which waits on the socket and on a pipe that stop() writes to. Each
 * datagram goes to receive(), where element() unpacks bundles recursively and message() reads the
 * arguments into staged_. Only when the whole datagram has been read does store() merge the values
 * into pending_ under the lock, and the wakeup follows. take() swaps pending_ out under the same
 * lock.
 */
#include "controller/kinds/osc/osc_receiver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <lo/lo.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

namespace gantrix {

namespace {
constexpr char kBundleTag[] = "#bundle";  // with its terminating zero: 8 bytes
constexpr size_t kBundleHead = 16;        // the tag and the time tag
// More than a UDP datagram over IPv4 can carry, so recv() does not cut one short.
constexpr size_t kMaxDatagram = 65536;

// Copied byte by byte because an element's size may lie at any address in the buffer.
uint32_t bigEndian32(const char* at) {
    uint32_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return ntohl(value);
}

// An argument's value: liblo lays arguments 4 bytes apart, so an 8-byte one may not be aligned
// for the union's members.
template <typename T>
T argumentValue(const lo_arg* arg) {
    T value{};
    std::memcpy(&value, arg, sizeof value);
    return value;
}

// The reading an argument gives, before its control's range; false for one that gives none
// (a string, a blob, nil).
bool readingOf(char type, const lo_arg* arg, float& raw, bool& ranged) {
    // Numbers are scaled by the control's range afterwards. True, infinitum and false already
    // stand on the final scale and clear `ranged`: false is 0, where a number 0 in the range 0 ...
    // 1 would become -100.
    ranged = true;
    switch (type) {
        case LO_FLOAT:
            raw = argumentValue<float>(arg);
            return true;
        case LO_DOUBLE:
            raw = static_cast<float>(argumentValue<double>(arg));
            return true;
        case LO_INT32:
            raw = static_cast<float>(argumentValue<int32_t>(arg));
            return true;
        case LO_INT64:
            raw = static_cast<float>(argumentValue<int64_t>(arg));
            return true;
        case LO_TRUE:
        case LO_INFINITUM:
            ranged = false;
            raw = 100.0f;
            return true;
        case LO_FALSE:
            ranged = false;
            raw = 0.0f;
            return true;
        default:
            return false;
    }
}
}  // namespace

std::string OscReceiver::start(const OscEndpoint& where) {
    stop();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(where.port);
    // Accepts dotted numbers only and looks up no names. Nothing is open yet at this point, so
    // there is nothing to undo.
    if (inet_pton(AF_INET, where.host.c_str(), &address.sin_addr) != 1)
        return "not an IPv4 address: " + where.host;
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0)
        return std::string("no socket: ") + std::strerror(errno);
    if (::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // The text is built before the socket is closed, since close() may change errno.
        const std::string why = "cannot listen on " + where.text() + ": " + std::strerror(errno);
        ::close(socket_);
        socket_ = -1;
        return why;
    }
    if (::pipe2(wake_, O_CLOEXEC) != 0) {
        ::close(socket_);
        socket_ = -1;
        return std::string("no pipe: ") + std::strerror(errno);
    }
    // Last, because run() reads the socket and the pipe as soon as it starts.
    thread_ = std::thread([this] { run(); });
    return {};
}

// Can be repeated: a second call finds no thread to join and every descriptor at -1.
void OscReceiver::stop() {
    if (thread_.joinable()) {
        const char stopNow = 0;
        [[maybe_unused]] const ssize_t written = ::write(wake_[1], &stopNow, 1);
        thread_.join();
    }
    // Closed only after the join, so the thread cannot poll a descriptor that is gone or whose
    // number has been reused.
    for (int* fd : {&socket_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void OscReceiver::run() {
    const auto buffer = std::make_unique<char[]>(kMaxDatagram);
    pollfd waits[2] = {{socket_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    for (;;) {
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (waits[1].revents != 0)
            return;
        // Does not block even if the datagram poll() announced has been dropped meanwhile; a
        // blocked thread would miss the stop byte. A size of 0 is a real, empty datagram and is
        // counted as malformed.
        const ssize_t size = ::recv(socket_, buffer.get(), kMaxDatagram, MSG_DONTWAIT);
        if (size >= 0)
            receive(buffer.get(), static_cast<size_t>(size));
    }
}

void OscReceiver::receive(const char* data, size_t size) {
    staged_.clear();
    if (!element(data, size, staged_)) {
        malformed_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // Valid OSC without a usable argument, such as a lone string or an empty bundle, is neither
    // malformed nor a reason to wake anyone.
    if (staged_.empty())
        return;
    store();
    wakeup_.wake();  // after the values are there to take
}

void OscReceiver::store() {
    std::lock_guard lock(pendingLock_);
    // One slot for each control number up to and including kMaxControls, hence the + 1; allocated
    // when the first value arrives.
    if (slot_.empty())
        slot_.assign(OscAddresses::kMaxControls + 1, -1);
    for (const OscValue& value : staged_) {
        int32_t& slot = slot_[value.control];
        if (slot >= 0) {
            pending_[static_cast<size_t>(slot)].value = value.value;  // the latest wins
        } else {
            slot = static_cast<int32_t>(pending_.size());
            pending_.push_back(value);
        }
    }
}

void OscReceiver::take(std::vector<OscValue>& into) {
    into.clear();
    std::lock_guard lock(pendingLock_);
    // Resets only the slots in use, not the whole table. The swap then leaves pending_ with the
    // caller's cleared vector, so both buffers keep their capacity.
    for (const OscValue& value : pending_) slot_[value.control] = -1;
    pending_.swap(into);
}

bool OscReceiver::element(const char* data, size_t size, std::vector<OscValue>& into) {
    if (size >= sizeof kBundleTag && std::memcmp(data, kBundleTag, sizeof kBundleTag) == 0) {
        if (size < kBundleHead)
            return false;
        size_t at = kBundleHead;
        while (at < size) {
            if (size - at < 4)
                return false;
            const uint32_t length = bigEndian32(data + at);
            at += 4;
            // Compared with what is left and not added to `at`, so a huge length cannot overflow.
            // With 20 bytes left, 20 passes and 24 fails.
            if (length == 0 || length % 4 != 0 || length > size - at)
                return false;
            if (!element(data + at, length, into))
                return false;
            at += length;
        }
        return true;
    }
    return message(data, size, into);
}

bool OscReceiver::message(const char* data, size_t size, std::vector<OscValue>& into) {
    if (size < 4 || data[0] != '/')
        return false;
    int result = 0;
    // liblo copies what it reads; the cast only meets its signature.
    lo_message read = lo_message_deserialise(const_cast<char*>(data), size, &result);
    if (read == nullptr)
        return false;
    // Counted as soon as it is read, even if a later element gets the whole datagram refused.
    messages_.fetch_add(1, std::memory_order_relaxed);
    const std::string_view address(data);
    const char* types = lo_message_get_types(read);
    lo_arg** args = lo_message_get_argv(read);
    const int count = lo_message_get_argc(read);
    for (int n = 0; n < count; ++n) {
        float raw = 0.0f;
        bool ranged = true;
        if (!readingOf(types[n], args[n], raw, ranged))
            continue;
        uint16_t number = 0;
        // `n` also counts arguments that gave no reading, so a control keeps its number whatever
        // stands before it. An argument that gets no control is passed over and the rest of the
        // message is still read.
        const auto control = addresses_.take(address, n, number);
        if (!control)
            continue;
        into.push_back({number, ranged ? oscScaled(raw, control->inMin, control->inMax) : raw});
    }
    lo_message_free(read);
    return true;
}

}  // namespace gantrix
