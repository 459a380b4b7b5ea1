// The receiver as the controller's destinations reach it: renderer packets and OSC bundles over
// UDP on the local address, and what is not understood.
#include "preview/live/packet_receiver.h"

#include <arpa/inet.h>
#include <lo/lo.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "preview/live/osc_records.h"

namespace {

using gantrix::Batch;
using gantrix::CommandRecord;
using gantrix::preview::PacketInbox;
using gantrix::preview::PacketReceiver;
using namespace std::chrono_literals;

// Sends one datagram per call from a socket of its own. Results are not checked here: a datagram
// that does not arrive shows up as a wait that runs out.
void sendTo(uint16_t port, const std::string& bytes) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(fd);
}

// Takes from the inbox until `count` packets have arrived or a few seconds have passed.
Batch waitFor(PacketInbox& inbox, uint64_t count) {
    Batch all;
    Batch taken;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // Gathers over several takes, since the packets may arrive between them. `count` is compared
    // with the inbox's total since it was made, not with what this call has seen. At the deadline
    // the records so far are returned, so a missing packet fails the comparison and does not hang
    // the test.
    while (std::chrono::steady_clock::now() < deadline) {
        const auto figures = inbox.take(taken);
        all.insert(all.end(), taken.begin(), taken.end());
        if (figures.packets >= count) {
            break;
        }
        std::this_thread::sleep_for(2ms);
    }
    return all;
}

// One datagram's bytes, made by liblo itself. Given a null target, lo_bundle_serialise allocates
// the bytes, which the caller frees; the recursive free also releases the messages added to the
// bundle. The string is built with its size because the bytes contain zeros.
std::string oscBundle(const std::vector<std::pair<std::string, float>>& messages) {
    lo_bundle bundle = lo_bundle_new(LO_TT_IMMEDIATE);
    for (const auto& [address, value] : messages) {
        lo_message message = lo_message_new();
        lo_message_add_float(message, value);
        lo_bundle_add_message(bundle, address.c_str(), message);
    }
    std::size_t size = 0;
    void* data = lo_bundle_serialise(bundle, nullptr, &size);
    std::string bytes(static_cast<const char*>(data), size);
    std::free(data);
    lo_bundle_free_recursive(bundle);
    return bytes;
}

TEST(PacketReceiverTest, PacketsAndOscBundlesOnTheLocalAddressReachTheInbox) {
    PacketInbox inbox;
    PacketReceiver receiver(inbox);
    ASSERT_EQ(receiver.start(gantrix::preview::kLocalHost, 0, 0), "");
    ASSERT_NE(receiver.packetPort(), 0);
    // The added zero byte checks that the receiver takes a terminator off before decoding.
    sendTo(receiver.packetPort(), std::string("{00:01:02:50.5;02:00:01:100.0;}") + '\0');
    EXPECT_EQ(waitFor(inbox, 1), (Batch{{0, 1, 2, 50.5}, {2, 0, 1, 100.0}}));
    sendTo(receiver.packetPort(), "not a packet");
    // A packet that is not understood never reaches the inbox, so waitFor could not see it; the
    // counter is polled instead.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (receiver.notUnderstood() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(receiver.notUnderstood(), 1u);
    receiver.stop();

    // OSC on a second port: a fixed one, found free first.
    PacketReceiver probe(inbox);
    // An OSC port of 0 means no OSC, so it cannot ask for a free port as the packet port does. The
    // probe takes a free one and gives it up again before the real receiver binds it.
    ASSERT_EQ(probe.start(gantrix::preview::kLocalHost, 0, 0), "");
    const uint16_t oscPort = probe.packetPort();
    probe.stop();
    PacketInbox oscInbox;
    PacketReceiver osc(oscInbox);
    ASSERT_EQ(osc.start(gantrix::preview::kLocalHost, 0, oscPort), "");
    sendTo(
        oscPort,
        oscBundle({{"/gantrix/0/1/2", -25.0f}, {"/Toblin/Head", 3.0f}, {"/gantrix/5/3/0", 1.0f}}));
    // The whole bundle counts as one packet, and the message to /Toblin/Head is passed over
    // without spoiling the two records around it.
    EXPECT_EQ(waitFor(oscInbox, 1), (Batch{{0, 1, 2, -25.0}, {5, 3, 0, 1.0}}));
}

TEST(PacketReceiverTest, APortInUseOrABadAddressIsSaid) {
    PacketInbox inbox;
    PacketReceiver first(inbox);
    ASSERT_EQ(first.start(gantrix::preview::kLocalHost, 0, 0), "");
    PacketReceiver second(inbox);
    // `first` is still listening here, so the bind of the same address and port fails.
    const std::string taken = second.start(gantrix::preview::kLocalHost, first.packetPort(), 0);
    EXPECT_NE(taken.find("cannot listen on 127.0.0.1:" + std::to_string(first.packetPort())),
              std::string::npos)
        << taken;
    // The host is read as a dotted address with no name lookup, so even "localhost" is refused.
    EXPECT_EQ(second.start("localhost", 0, 0), "not an IPv4 address: localhost");
}

TEST(OscRecordsTest, AddressesAndMalformedPacketsAreTold) {
    struct Case {
        std::string name;
        std::string bytes;
        bool wellFormed;
        Batch records;
    };
    // "1/2" ends where a slash must follow the second number, and "3x" leaves an x after the
    // third; both are well-formed OSC without a record. The first 20 bytes of a bundle are its
    // 16-byte head and a length of 24 with nothing behind it, so the packet is malformed. "hello"
    // does not begin with a slash.
    const std::vector<Case> cases{
        {"one target", oscBundle({{"/gantrix/1/2/3", 4.0f}}), true, {{1, 2, 3, 4.0}}},
        {"negative fields", oscBundle({{"/gantrix/-1/2/-3", 1.0f}}), true, {{-1, 2, -3, 1.0}}},
        {"too few fields", oscBundle({{"/gantrix/1/2", 1.0f}}), true, {}},
        {"trailing text", oscBundle({{"/gantrix/1/2/3x", 1.0f}}), true, {}},
        {"another address", oscBundle({{"/other/1/2/3", 1.0f}}), true, {}},
        {"cut short", oscBundle({{"/gantrix/1/2/3", 1.0f}}).substr(0, 20), false, {}},
        {"not OSC", "hello", false, {}},
    };
    for (const Case& c : cases) {
        Batch records;
        EXPECT_EQ(gantrix::preview::oscRecords(c.bytes.data(), c.bytes.size(), records),
                  c.wellFormed)
            << c.name;
        EXPECT_EQ(records, c.records) << c.name;
    }
}

}  // namespace
