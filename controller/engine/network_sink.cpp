#include "controller/engine/network_sink.h"

#include "controller/engine/destination_kinds.h"

namespace gantrix {

// The renderer's own protocol: one text packet per batch over UDP.
const DestinationKind& udpDestinationKind() {
    static const DestinationKind kKind{
        .id = "udp",
        .protocolText = "Renderer packets",
        .serverBoxTag = nullptr,
        .scheme = "gxp://",
        .option = "",
        .helpText = "for the renderer's packets",
        .make = [](const std::string& host, uint16_t port) -> std::unique_ptr<OutputSink> {
            return std::make_unique<NetworkSink>(host, port);
        },
    };
    return kKind;
}

}  // namespace gantrix
