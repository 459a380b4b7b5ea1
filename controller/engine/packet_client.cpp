/*
 * Starts the UDP client at construction, then folds the results of a batch's separate sends into
 * one.
 */
#include "controller/engine/packet_client.h"

#include "controller/engine/encode_packet.h"

namespace gantrix {

PacketClient::PacketClient(std::string host, uint16_t port, HostLookup lookUp,
                           std::chrono::milliseconds lookUpEvery)
    : udp_(std::move(host), port, std::move(lookUp), lookUpEvery) {
    udp_.startup();
}

bool PacketClient::send(const Batch& batch) {
    bool sent = true;
    // `&=` never short-circuits: packets after a failed one are still tried, and one failure makes
    // the result false.
    forEachPacket(batch, [&](std::string_view packet) { sent &= udp_.send(packet); });
    return sent;
}

}  // namespace gantrix
