#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "controller/engine/command_record.h"

namespace gantrix {

// The wire text of a batch: "{" + one "%02d:%02d:%02d:%.1f;" per record + "}". No line end and no
// terminating zero go on the wire.
constexpr size_t kMaxPacketBody = 767;                 // record texts between the braces
constexpr size_t kMaxPacketText = kMaxPacketBody + 2;  // with the braces

// One packet's text in a fixed buffer, so encoding on the polling thread allocates nothing.
class PacketText {
public:
    std::string_view view() const { return {chars_.data(), length_}; }
    size_t size() const { return length_; }

private:
    friend size_t encodePacket(std::span<const CommandRecord> records, PacketText& packet);
    std::array<char, 1024> chars_{};
    size_t length_ = 0;
};

// Encodes the leading records that fit one packet body (at least one record when there is any;
// none gives "{}") into `packet`; returns how many records it took. Records are never cut.
size_t encodePacket(std::span<const CommandRecord> records, PacketText& packet);

// Calls `onPacket(std::string_view)` once per packet of the batch: one packet for a batch that
// fits, several split at record boundaries for one that does not, "{}" for an empty batch. (Not
// named "emit": window code includes this, where the toolkit defines that word away.)
template <typename OnPacket>
void forEachPacket(const Batch& batch, OnPacket&& onPacket) {
    std::span<const CommandRecord> rest(batch);
    do {
        PacketText packet;
        rest = rest.subspan(encodePacket(rest, packet));
        onPacket(packet.view());
    } while (!rest.empty());
}

// The record text of one record, "%02d:%02d:%02d:%.1f;" with a point whatever the locale.
std::string recordText(const CommandRecord& record);

}  // namespace gantrix
