#pragma once

#include <cstdint>
#include <string>

#include "controller/engine/output_sink.h"
#include "controller/engine/packet_client.h"

namespace gantrix {

// Sends every batch to one renderer. Each session opens a fresh socket and closes it at its end;
// a host name is looked up off the polling thread (see UDPClient).
class NetworkSink : public OutputSink {
public:
    NetworkSink(std::string host, uint16_t port, HostLookup lookUp = lookUpHost,
                std::chrono::milliseconds lookUpEvery = DestinationAddress::kLookUpEvery)
        : client_(std::move(host), port, std::move(lookUp), lookUpEvery) {}

    bool open() override { return client_.connect(); }
    bool close() override { return client_.close(); }
    bool send(const Frame& frame) override { return client_.send(frame.records); }
    void waitForAddress() override { client_.waitForAddress(); }
    const DestinationHealth* health() const override { return &client_.udp().health(); }

    const std::string& host() const { return client_.udp().host(); }
    uint16_t port() const { return client_.udp().port(); }

private:
    PacketClient client_;
};

}  // namespace gantrix
