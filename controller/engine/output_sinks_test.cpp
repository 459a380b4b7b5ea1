#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "controller/diag/log_rotation.h"
#include "controller/diag/stream_writer.h"
#include "controller/diag/trace.h"
#include "controller/engine/network_sink.h"
#include "controller/engine/packet_log_sink.h"
#include "controller/engine/testing/frame_of.h"
#include "controller/engine/testing/udp_receiver.h"
#include "controller/engine/udp_client.h"
#include "tools/testing/temp_folder.h"

namespace gantrix {
namespace {

namespace fs = std::filesystem;
using testing::frameOf;
using testing::UdpReceiver;

std::string readFile(const fs::path& path) {
    flushLogs();  // the log writer writes on its own thread
    return test_services::readFile(path);
}

class PacketLogSinkTest : public ::testing::Test {
protected:
    test_services::TempFolder temp{"sinks"};
    fs::path folder{temp.path()};
};

TEST_F(PacketLogSinkTest, EachSessionStartsAFreshLogWithOnePacketPerLine) {
    PacketLogSink sink((folder / "packetlog.txt").string());
    ASSERT_TRUE(sink.open());
    sink.send(frameOf({{1, 2, 3, 100.0}}));
    sink.close();
    ASSERT_TRUE(sink.open());
    sink.send(frameOf({{1, 2, 3, 100.0}, {1, 2, 4, -50.0}}));
    sink.send(frameOf({{0, 0, 0, 0.0}}));
    // Flushed per packet: the lines are on disk before the session ends.
    EXPECT_EQ(readFile(folder / "packetlog.txt"),
              "logfile started!\n\n{01:02:03:100.0;01:02:04:-50.0;}\n{00:00:00:0.0;}\n");
    EXPECT_TRUE(sink.close());
    EXPECT_TRUE(sink.close());  // closing a closed sink does nothing
}

// The polling thread never waits on the disk, so the failure is told in the debug log.
TEST_F(PacketLogSinkTest, UnopenableFileWritesNothingAndIsReportedInTheDebugLog) {
    setenv("XDG_STATE_HOME", folder.c_str(), 1);
    const fs::path path = folder / "no-such-folder" / "packetlog.txt";
    PacketLogSink sink(path.string());
    sink.open();
    sink.send(frameOf({{1, 2, 3, 1.0}}));
    EXPECT_TRUE(sink.close());
    const std::string debug = readFile(folder / "gantrix" / "debug.txt");
    EXPECT_NE(debug.find("- Log: cannot write " + path.string() + ": No such file or directory\n"),
              std::string::npos)
        << debug;
    EXPECT_FALSE(fs::exists(folder / "no-such-folder"));
    unsetenv("XDG_STATE_HOME");
}

TEST_F(PacketLogSinkTest, OversizedBatchBecomesSeveralLines) {
    PacketLogSink sink((folder / "packetlog.txt").string());
    ASSERT_TRUE(sink.open());
    sink.send(frameOf(Batch(100, CommandRecord{1, 2, 3, 4.0})));
    sink.close();
    const std::string log = readFile(folder / "packetlog.txt");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2 + 2);  // head, blank, two packets
    EXPECT_EQ(std::count(log.begin(), log.end(), ';'), 100);
}

// Regression: each session start truncated the log, so after a crash and a restart the crashed
// session's packets were gone.
TEST_F(PacketLogSinkTest, ThePreviousSessionsLogIsKeptAsDotOne) {
    const fs::path log = folder / "packetlog.txt";
    const fs::path previous = folder / "packetlog.txt.1";
    std::ofstream(log) << "logfile started!\n\n{09:09:09:9.0;}\n";  // the run that crashed
    std::ofstream(previous) << "older";
    PacketLogSink sink(log.string());
    ASSERT_TRUE(sink.open());
    EXPECT_EQ(readFile(previous), "logfile started!\n\n{09:09:09:9.0;}\n");
    sink.send(frameOf({{1, 2, 3, 100.0}}));
    sink.close();
    ASSERT_TRUE(sink.open());
    EXPECT_EQ(readFile(previous), "logfile started!\n\n{01:02:03:100.0;}\n");
    EXPECT_EQ(readFile(log), "logfile started!\n\n");
}

TEST_F(PacketLogSinkTest, ALogThatPassesTheLimitGoesToDotOneAndANewOneStarts) {
    setLogRotationLimitForTests(40);
    const fs::path log = folder / "packetlog.txt";
    PacketLogSink sink(log.string());
    ASSERT_TRUE(sink.open());
    EXPECT_TRUE(sink.send(frameOf({{1, 2, 3, 100.0}})));  // 18 + 18 bytes: under the limit
    EXPECT_TRUE(sink.send(frameOf({{1, 2, 4, 100.0}})));  // 54 bytes: kept as ".1"
    EXPECT_TRUE(sink.send(frameOf({{1, 2, 5, 100.0}})));
    sink.close();
    flushLogs();  // the writer checks the limit as it writes
    setLogRotationLimitForTests(0);
    EXPECT_EQ(readFile(folder / "packetlog.txt.1"),
              "logfile started!\n\n{01:02:03:100.0;}\n{01:02:04:100.0;}\n");
    EXPECT_EQ(readFile(log), "{01:02:05:100.0;}\n");
}

TEST(PacketLogSinkPath, IsCutTo255Characters) {
    PacketLogSink sink(std::string(300, 'a'));
    EXPECT_EQ(sink.path().size(), 255u);
}

TEST(NetworkSink, SendsExactlyThePacketCharactersAsOneDatagram) {
    UdpReceiver receiver;
    NetworkSink sink("127.0.0.1", receiver.port());
    ASSERT_TRUE(sink.open());
    const struct {
        Batch batch;
        const char* wire;
    } cases[] = {
        {{{1, 2, 3, 100.0}, {1, 2, 4, -50.0}}, "{01:02:03:100.0;01:02:04:-50.0;}"},
        {{{0, 0, 0, 0.0}}, "{00:00:00:0.0;}"},
        {{{-1, 12, 123, -100.0}}, "{-1:12:123:-100.0;}"},
        {{{5, 5, 5, -0.01}}, "{05:05:05:-0.0;}"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(sink.send(frameOf(c.batch)));
        const auto datagram = receiver.receive();
        ASSERT_TRUE(datagram.has_value());
        EXPECT_EQ(*datagram, c.wire);  // same length: no terminating zero, no line end
    }
    EXPECT_TRUE(sink.close());
}

TEST(NetworkSink, OversizedBatchArrivesAsSeveralDatagramsWithEveryRecord) {
    UdpReceiver receiver;
    NetworkSink sink("127.0.0.1", receiver.port());
    ASSERT_TRUE(sink.open());
    ASSERT_TRUE(sink.send(frameOf(Batch(150, CommandRecord{10, 20, 30, 99.5}))));
    const auto datagrams = receiver.drain();
    ASSERT_GE(datagrams.size(), 3u);
    size_t records = 0;
    for (const std::string& d : datagrams) {
        EXPECT_LE(d.size(), 769u);
        EXPECT_EQ(d.front(), '{');
        EXPECT_EQ(d.back(), '}');
        records += static_cast<size_t>(std::count(d.begin(), d.end(), ';'));
    }
    EXPECT_EQ(records, 150u);
}

TEST(NetworkSink, EverySessionUsesAFreshSocket) {
    UdpReceiver receiver;
    NetworkSink sink("127.0.0.1", receiver.port());
    for (int session = 0; session < 3; ++session) {
        ASSERT_TRUE(sink.open());
        ASSERT_TRUE(sink.send(frameOf({{session, 0, 0, 1.0}})));
        ASSERT_TRUE(sink.close());
        EXPECT_FALSE(sink.send(frameOf({{9, 9, 9, 9.0}})));  // a closed session sends nothing
    }
    const auto datagrams = receiver.drain();
    EXPECT_EQ(datagrams,
              (std::vector<std::string>{"{00:00:00:1.0;}", "{01:00:00:1.0;}", "{02:00:00:1.0;}"}));
}

TEST(UDPClient, ConnectsToADottedAddressWithoutAnyLookup) {
    UdpReceiver receiver;
    UDPClient client("127.0.0.1", receiver.port());
    ::testing::internal::CaptureStdout();
    const bool connected = client.connect();
    StreamWriter::shared().flush();  // the streams are written on their own thread
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(connected);
    EXPECT_EQ(out, "UDPClient connecting to: 127.0.0.1\n");
    EXPECT_TRUE(client.send("{}"));
    EXPECT_EQ(receiver.receive().value_or(""), "{}");
}

TEST(UDPClient, ResolvesAHostNameByName) {
    UdpReceiver receiver;
    UDPClient client("localhost", receiver.port());  // needs no lookup: always 127.0.0.1
    ::testing::internal::CaptureStdout();
    const bool connected = client.connect();
    StreamWriter::shared().flush();  // the streams are written on their own thread
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(connected);
    EXPECT_EQ(out, "UDPClient connecting to: localhost\n");
    EXPECT_TRUE(client.send("{01:02:03:1.0;}"));
    EXPECT_EQ(receiver.receive().value_or(""), "{01:02:03:1.0;}");
}

TEST(UDPClient, FailuresPrintTheirMessagesAndLeaveTheClientUsable) {
    // ".invalid" names never resolve; the host text is kept whole, however long.
    const std::string host = "no-such-renderer-" + std::string(80, 'x') + ".invalid";
    UDPClient client(host, 6000);
    EXPECT_EQ(client.host(), host);

    client.waitForAddress();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(client.connect());
    EXPECT_FALSE(client.send("{}"));  // nowhere to send until the name resolves
    EXPECT_FALSE(client.send("{}"));
    StreamWriter::shared().flush();  // the streams are written on their own thread
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Cannot resolve address [" + host + "]: Error "), std::string::npos) << err;
    // The failure is said once, not again at each send.
    EXPECT_EQ(err.find("Cannot resolve", err.find("Cannot resolve") + 1), std::string::npos) << err;
    EXPECT_EQ(err.find("send() failed"), std::string::npos) << err;
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A server that refuses (ICMP port unreachable) fails every other send. The failure is said once
// and its end once, and a second server keeps receiving every packet meanwhile.
TEST(UDPClient, ARefusingServerIsReportedOnceAndItsReturnOnce) {
    uint16_t port = 0;
    {
        testing::UdpReceiver gone;  // a port that was just free and is closed again
        port = gone.port();
    }
    testing::UdpReceiver other;
    UDPClient refusing("127.0.0.1", port);
    UDPClient working("127.0.0.1", other.port());
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(refusing.connect());
    ASSERT_TRUE(working.connect());
    StreamWriter::shared().flush();  // the streams are written on their own thread
    ::testing::internal::GetCapturedStdout();

    ::testing::internal::CaptureStderr();
    int refused = 0;
    for (int i = 0; i < 200; ++i) {
        refused += refusing.send("{}") ? 0 : 1;
        EXPECT_TRUE(working.send("{01:02:03:4.0;}"));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    StreamWriter::shared().flush();  // the streams are written on their own thread
    const std::string whileRefused = ::testing::internal::GetCapturedStderr();
    EXPECT_GT(refused, 10) << "the server did not refuse";
    EXPECT_EQ(occurrences(whileRefused, "send() failed"), 1u) << whileRefused;
    EXPECT_EQ(occurrences(whileRefused, "send() works again"), 0u) << whileRefused;
    EXPECT_EQ(other.drain(std::chrono::milliseconds(200)).size(), 200u);

    // Something listens there again (a receiver bound to the same port).
    const int listener = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 2 * UDPClient::kSendsToRecover; ++i) refusing.send("{}");
    StreamWriter::shared().flush();  // the streams are written on their own thread
    const std::string afterReturn = ::testing::internal::GetCapturedStderr();
    ::close(listener);
    EXPECT_EQ(
        occurrences(afterReturn, "send() works again (server 127.0.0.1:" + std::to_string(port)),
        1u)
        << afterReturn;
    EXPECT_EQ(occurrences(afterReturn, "send() failed"), 0u) << afterReturn;
}

TEST(UDPClient, HostThatIsNeitherAddressNorNameFailsToResolve) {
    // Begins with a digit but is no dotted address: resolved by name, and that fails.
    UDPClient client("1.2.3.4.5.invalid", 6000);
    client.waitForAddress();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(client.connect());
    StreamWriter::shared().flush();  // the streams are written on their own thread
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Cannot resolve address [1.2.3.4.5.invalid]"), std::string::npos) << err;
}

}  // namespace
}  // namespace gantrix
