#include "controller/engine/osc_sink.h"

#include <arpa/inet.h>
#include <lo/lo.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "controller/diag/stream_writer.h"
#include "controller/engine/destination_kinds.h"

namespace gantrix {

namespace {

// "#bundle\0" and the time tag.
constexpr size_t kBundleHeaderBytes = 16;

// What one message adds to a bundle: its size field, the address with its zero padded to four
// bytes, the type tags ",f" padded to four, and the float.
size_t messageBytes(size_t addressLength) {
    return 4 + ((addressLength + 4) & ~size_t(3)) + 4 + 4;
}

}  // namespace

OscSink::OscSink(std::string host, uint16_t port, Addresses addresses, HostLookup lookUp,
                 std::chrono::milliseconds lookUpEvery)
    : host_(std::move(host)),
      port_(port),
      addresses_(addresses),
      address_(host_, std::move(lookUp), lookUpEvery) {}

OscSink::~OscSink() {
    close();
}

void OscSink::useTargetNames(std::shared_ptr<const TargetNames> names) {
    std::lock_guard lock(givenNamesGuard_);
    givenNames_ = std::move(names);
}

bool OscSink::open() {
    close();
    {
        std::lock_guard lock(givenNamesGuard_);
        names_ = givenNames_;
    }
    failing_ = false;
    open_ = true;
    address_.startSession();
    const DestinationAddress::News news = address_.refresh();
    if (!news.moved && address_.known())
        makeTarget();
    refreshAddress(news);
    return target_ != nullptr || (!address_.known() && !news.failed);
}

void OscSink::makeTarget() {
    if (target_ != nullptr)
        lo_address_free(target_);
    // liblo gets the dotted address, so its own lookup at the first send needs no name service.
    const std::string numeric = address_.addressText();
    target_ = lo_address_new(numeric.c_str(), std::to_string(port_).c_str());
    if (socket_ < 0)
        socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (target_ == nullptr) {
        printToStandardError("Cannot make an OSC address for [%s]:%u\n", host_.c_str(), port_);
        return;
    }
    printToStandardOutput("OSC sending to: %s:%u\n", numeric.c_str(), port_);
}

void OscSink::refreshAddress(const DestinationAddress::News& news) {
    if (news.moved && open_)
        makeTarget();
    if (news.failed) {
        // Said once for the whole stretch; the lookup thread keeps trying meanwhile.
        const std::string lastAddress =
            address_.known() ? "sending on to " + address_.addressText() + ", " : std::string();
        printToStandardError(
            "Cannot resolve OSC address [%s]: %s (server %s:%u; %slooked up again every "
            "%d s; said once until it resolves)\n",
            host_.c_str(), address_.why().c_str(), host_.c_str(), port_, lastAddress.c_str(),
            address_.lookUpEverySeconds());
        health_.noteFailure("cannot resolve " + host_ + ": " + address_.why());
    }
    if (news.resolvesAgain)
        printToStandardError("OSC address [%s] resolves again: %s (server %s:%u)\n", host_.c_str(),
                             address_.addressText().c_str(), host_.c_str(), port_);
}

bool OscSink::close() {
    open_ = false;
    if (target_ != nullptr)
        lo_address_free(target_);
    target_ = nullptr;
    if (socket_ >= 0)
        ::close(socket_);
    socket_ = -1;
    return true;
}

bool OscSink::send(const Frame& frame) {
    const Batch& batch = frame.records;
    if (!open_)
        return false;
    refreshAddress(address_.refresh());
    if (target_ == nullptr)
        return false;  // the host has not resolved: said once
    if (batch.empty())
        return true;
    const TargetNames* names = addresses_ == Addresses::named ? names_.get() : nullptr;

    bool sent = true;
    lo_bundle bundle = lo_bundle_new(LO_TT_IMMEDIATE);
    size_t bundleBytes = kBundleHeaderBytes;
    char numbered[64];
    for (const CommandRecord& record : batch) {
        const std::string* named = names ? names->find(record.a, record.b, record.c) : nullptr;
        const char* address = numbered;
        size_t length = 0;
        if (named != nullptr) {
            address = named->c_str();
            length = named->size();
        } else {
            const int written = std::snprintf(numbered, sizeof numbered, "/gantrix/%d/%d/%d",
                                              record.a, record.b, record.c);
            length = static_cast<size_t>(written);
        }
        const size_t added = messageBytes(length);
        if (bundleBytes + added > kMaxBundleBytes && bundleBytes > kBundleHeaderBytes) {
            sent &= sendBundle(bundle);
            bundle = lo_bundle_new(LO_TT_IMMEDIATE);
            bundleBytes = kBundleHeaderBytes;
        }
        lo_message message = lo_message_new();
        lo_message_add_float(message, static_cast<float>(record.value));
        lo_bundle_add_message(bundle, address, message);
        bundleBytes += added;
    }
    sent &= sendBundle(bundle);
    return sent;
}

bool OscSink::sendBundle(lo_bundle bundle) {
    // liblo's own sockets block when the send buffer is full: the bundle goes out through a
    // socket of ours that never waits (a full buffer drops it, said as a failed send).
    std::size_t length = 0;
    void* data = lo_bundle_serialise(bundle, nullptr, &length);
    lo_bundle_free_recursive(bundle);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr = address_.address();
    peer.sin_port = htons(port_);
    const bool sent =
        data != nullptr && socket_ >= 0 &&
        ::sendto(socket_, data, length, MSG_DONTWAIT | MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == ssize_t(length);
    const int error = errno;
    std::free(data);
    // A destination that stops taking bundles is said once, and again when it takes them again,
    // rather than a hundred times a second.
    if (sent)
        health_.countSent();
    if (!sent && !failing_) {
        char reason[128];
        const char* why = socket_ < 0 ? "no socket" : strerror_r(error, reason, sizeof reason);
        printToStandardError("OSC send to %s:%u failed: %s\n", host_.c_str(), port_, why);
        health_.noteFailure(std::string("OSC send failed: ") + why);
    } else if (sent && failing_) {
        printToStandardError("OSC send to %s:%u works again\n", host_.c_str(), port_);
    }
    failing_ = !sent;
    return sent;
}

// Open Sound Control with numbered addresses, "/gantrix/<a>/<b>/<c>".
const DestinationKind& oscDestinationKind() {
    static const DestinationKind kKind{
        .id = "osc",
        .protocolText = "OSC",
        .serverBoxTag = "OSC",
        .scheme = "osc://",
        .option = "",
        .helpText = "for Open Sound Control to /gantrix/<a>/<b>/<c>",
        .make = [](const std::string& host, uint16_t port) -> std::unique_ptr<OutputSink> {
            return std::make_unique<OscSink>(host, port, OscSink::Addresses::numbered);
        },
    };
    return kKind;
}

// Open Sound Control with the scene's named addresses, "/<puppet>/<part>".
const DestinationKind& osc_namedDestinationKind() {
    static const DestinationKind kKind{
        .id = "osc_named",
        .protocolText = "OSC, named addresses",
        .serverBoxTag = "OSC names",
        .scheme = "osc://",
        .option = "?names",
        .helpText = "for OSC to the scene's named addresses /<puppet>/<part>",
        .make = [](const std::string& host, uint16_t port) -> std::unique_ptr<OutputSink> {
            return std::make_unique<OscSink>(host, port, OscSink::Addresses::named);
        },
    };
    return kKind;
}

}  // namespace gantrix
