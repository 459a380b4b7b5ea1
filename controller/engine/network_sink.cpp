#include "controller/engine/network_sink.h"

#include "controller/engine/destination_kinds.h"

namespace gantrix {

// The renderer's own protocol: one text packet per batch over UDP.
std::unique_ptr<OutputSink> make_udp_destination(const std::string& host, uint16_t port) {
    return std::make_unique<NetworkSink>(host, port);
}

}  // namespace gantrix
