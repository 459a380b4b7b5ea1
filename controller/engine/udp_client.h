#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "controller/engine/destination_address.h"
#include "controller/engine/destination_health.h"

namespace gantrix {

// Sends texts as UDP datagrams to one server. It only sends: nothing is read, answered or resent.
// Failures print their message to standard error and leave the client usable for the next call.
// A stretch of failed sends is said once, and its end once: after kSendsToRecover sends in a row
// have gone out (a refusing server makes every other send fail, so it never seems to recover).
// A host name is looked up off the sending thread (DestinationAddress): one that does not
// resolve is said once, retried every few seconds, and its resolving again said once.
class UDPClient {
public:
    // Copies the host text (kept whole) and the port; opens nothing. A host name's lookups start
    // here, on their own thread, with `lookUp` (the system's by default).
    UDPClient(std::string host, uint16_t port, HostLookup lookUp = lookUpHost,
              std::chrono::milliseconds lookUpEvery = DestinationAddress::kLookUpEvery);
    ~UDPClient();
    UDPClient(const UDPClient&) = delete;
    UDPClient& operator=(const UDPClient&) = delete;

    // The socket library needs no start-up here; kept for the client's life cycle.
    bool startup();
    // Creates a datagram socket and fixes its peer: a dotted IPv4 address as it stands, a name
    // at the address its lookup gave last (never waiting for one). Prints "UDPClient connecting
    // to: %s\n" to stdout once the peer is known. False when the name does not resolve (said
    // once; sends go out as soon as it does) or no socket can be made.
    bool connect();
    // Not on the polling thread: waits until a host name's first lookup has answered, so that
    // connect() knows whether it resolves.
    void waitForAddress() { address_.waitForFirstAnswer(); }
    // One second of sends at the polling rate.
    static constexpr int kSendsToRecover = 100;

    // Sends exactly the characters of `text` as one datagram. False (without a further message)
    // while the host name has not resolved.
    bool send(std::string_view text);
    // Closes the socket (the next connect makes a new one).
    bool close();

    const std::string& host() const { return host_; }
    uint16_t port() const { return port_; }
    // The datagrams sent and the last failure said (any thread).
    const DestinationHealth& health() const { return health_; }

private:
    // Takes the latest lookup answer: says a failure or its end, and fixes a new peer.
    void refreshAddress(const DestinationAddress::News& news);
    bool connectSocket();

    std::string host_;
    uint16_t port_;
    DestinationAddress address_;
    int socket_ = -1;
    DestinationHealth health_;
    bool failing_ = false;      // a failure was said and its end not yet
    int sentSinceFailure_ = 0;  // sends that went out since the last failure
};

}  // namespace gantrix
