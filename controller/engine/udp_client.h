#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gantrix {

// Sends texts as UDP datagrams to one server. It only sends: nothing is read, answered or resent.
// Failures print their message to standard error and leave the client usable for the next call.
// A stretch of failed sends is said once, and its end once: after kSendsToRecover sends in a row
// have gone out (a refusing server makes every other send fail, so it never seems to recover).
class UDPClient {
public:
    // Copies the host text (kept whole) and the port; opens nothing.
    UDPClient(std::string host, uint16_t port);
    ~UDPClient();
    UDPClient(const UDPClient&) = delete;
    UDPClient& operator=(const UDPClient&) = delete;

    // The socket library needs no start-up here; kept for the client's life cycle.
    bool startup();
    // Resolves the host, creates a datagram socket and fixes its peer. A dotted IPv4 address is
    // used as it stands; a name is resolved by name. Prints "UDPClient connecting to: %s\n" to
    // stdout.
    bool connect();
    // One second of sends at the polling rate.
    static constexpr int kSendsToRecover = 100;

    // Sends exactly the characters of `text` as one datagram.
    bool send(std::string_view text);
    // Closes the socket (the next connect makes a new one).
    bool close();

    const std::string& host() const { return host_; }
    uint16_t port() const { return port_; }

private:
    std::string host_;
    uint16_t port_;
    int socket_ = -1;
    bool failing_ = false;      // a failure was said and its end not yet
    int sentSinceFailure_ = 0;  // sends that went out since the last failure
};

}  // namespace gantrix
