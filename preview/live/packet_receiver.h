#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "preview/live/packet_inbox.h"

// Receives what the controller sends a renderer: its UDP packets ("{a:b:c:value;...}") on one
// port and, when asked, its OSC bundles (one float message per record, to /gantrix/<a>/<b>/<c>)
// on another, on a thread of its own that puts each packet's records into the inbox. Anything
// else that arrives is counted as not understood and otherwise left alone.
namespace gantrix::preview {

inline constexpr const char* kLocalHost = "127.0.0.1";

class PacketReceiver {
public:
    explicit PacketReceiver(PacketInbox& inbox) : inbox_(inbox) {}
    ~PacketReceiver() { stop(); }
    PacketReceiver(const PacketReceiver&) = delete;
    PacketReceiver& operator=(const PacketReceiver&) = delete;

    // Listens on `host` (an IPv4 address) at `packetPort` and, unless it is 0, `oscPort`. A port
    // of 0 for the packets takes a free one (see packetPort()). An empty string when listening,
    // otherwise why not, for the user.
    std::string start(const std::string& host, uint16_t packetPort, uint16_t oscPort);
    void stop();

    uint16_t packetPort() const { return boundPacketPort_; }
    // Receiving thread only while it runs; read after stop() or for figures.
    uint64_t notUnderstood() const { return notUnderstood_.load(); }

private:
    void run();
    void receive(const char* data, std::size_t size, bool osc);

    PacketInbox& inbox_;
    int packetSocket_ = -1;
    int oscSocket_ = -1;
    int wake_[2] = {-1, -1};
    uint16_t boundPacketPort_ = 0;
    std::atomic<uint64_t> notUnderstood_{0};
    std::thread thread_;
};

}  // namespace gantrix::preview
