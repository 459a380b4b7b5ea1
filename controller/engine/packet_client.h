#pragma once

#include <cstdint>
#include <string>

#include "controller/engine/command_record.h"
#include "controller/engine/udp_client.h"

namespace gantrix {

// Encodes batches as packet texts and hands them to its UDP client.
class PacketClient {
public:
    PacketClient(std::string host, uint16_t port, HostLookup lookUp = lookUpHost,
                 std::chrono::milliseconds lookUpEvery = DestinationAddress::kLookUpEvery);

    bool connect() { return udp_.connect(); }
    void waitForAddress() { udp_.waitForAddress(); }
    bool close() { return udp_.close(); }
    // One datagram per packet: one for a batch that fits, several for one that does not.
    bool send(const Batch& batch);

    const UDPClient& udp() const { return udp_; }

private:
    UDPClient udp_;
};

}  // namespace gantrix
