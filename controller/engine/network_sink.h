#pragma once

#include <cstdint>
#include <string>

#include "controller/engine/output_sink.h"
#include "controller/engine/packet_client.h"

namespace gantrix {

// Sends every batch to one renderer. Each session opens a fresh socket and closes it at its end.
class NetworkSink : public OutputSink {
public:
    NetworkSink(std::string host, uint16_t port) : client_(std::move(host), port) {}

    bool open() override { return client_.connect(); }
    bool close() override { return client_.close(); }
    bool send(const Batch& batch) override { return client_.send(batch); }

    const std::string& host() const { return client_.udp().host(); }
    uint16_t port() const { return client_.udp().port(); }

private:
    PacketClient client_;
};

}  // namespace gantrix
