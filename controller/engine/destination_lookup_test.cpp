// Destinations given by host name, with the name service replaced by a scripted one: a name that
// does not resolve at a session's start or stops resolving later is said once and its resolving
// again once, the lookups never run on the polling thread, the other destinations receive every
// batch meanwhile, and the packets reach the server once its name resolves.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "controller/diag/stream_writer.h"
#include "controller/engine/decode_packet.h"
#include "controller/engine/input_manager.h"
#include "controller/engine/network_sink.h"
#include "controller/engine/osc_sink.h"
#include "controller/engine/testing/osc_receiver.h"
#include "controller/engine/testing/udp_receiver.h"

namespace gantrix {
namespace {

using namespace std::chrono_literals;
constexpr auto kLookUpEvery = 20ms;

// A name service the test scripts: each name resolves to an address or does not, and a lookup
// can be held (a name server that does not answer) until the test lets it go. The sinks' lookup
// threads keep it alive through the shared pointer.
class ScriptedNames {
public:
    void resolve(const std::string& name, const char* address) {
        std::lock_guard lock(guard_);
        inet_pton(AF_INET, address, &addresses_[name]);
    }
    void forget(const std::string& name) {
        std::lock_guard lock(guard_);
        addresses_.erase(name);
    }
    void hold(bool held) {
        {
            std::lock_guard lock(guard_);
            held_ = held;
        }
        released_.notify_all();
    }
    bool holdsALookup() {
        std::lock_guard lock(guard_);
        return holding_ > 0;
    }
    std::set<std::thread::id> lookUpThreads() {
        std::lock_guard lock(guard_);
        return threads_;
    }

    static HostLookup lookUp(std::shared_ptr<ScriptedNames> names) {
        return [names](const std::string& host) {
            std::unique_lock lock(names->guard_);
            names->threads_.insert(std::this_thread::get_id());
            ++names->holding_;
            names->released_.wait(lock, [&] { return !names->held_; });
            --names->holding_;
            HostLookupResult result;
            const auto found = names->addresses_.find(host);
            if (found == names->addresses_.end()) {
                result.error = -2;
                result.why = "Name or service not known";
                return result;
            }
            result.found = true;
            result.address = found->second;
            result.canonicalName = host;
            return result;
        };
    }

private:
    std::mutex guard_;
    std::condition_variable released_;
    std::map<std::string, in_addr> addresses_;
    bool held_ = false;
    int holding_ = 0;
    std::set<std::thread::id> threads_;
};

bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A joystick axis that moves every cycle: the value counts the polls, so a batch missing at a
// destination shows as a gap. It also notes the polling thread.
class TickingDevice : public InputDevice {
public:
    int start() override { return 1; }
    int stop() override { return 0; }
    int poll(EventList& events) override {
        pollingThread_.store(std::this_thread::get_id());
        const int tick = ++ticks_;
        events.push_back(InputEvent{kJoystickDevice, 0, 0, static_cast<float>(tick % 200 - 100)});
        return 1;
    }
    std::thread::id pollingThread() const { return pollingThread_.load(); }

private:
    std::atomic<int> ticks_{0};
    std::atomic<std::thread::id> pollingThread_{};
};

// The values of each datagram a receiver got, in order.
std::vector<std::vector<double>> packetValues(const std::vector<std::string>& datagrams) {
    std::vector<std::vector<double>> packets;
    for (const std::string& datagram : datagrams) {
        std::vector<double>& values = packets.emplace_back();
        for (const CommandRecord& record : decodePacket(datagram).value_or(Batch{}))
            values.push_back(record.value);
    }
    return packets;
}

// Every batch in order: each datagram starts one above where the one before ended (the axis
// wraps at 100). A datagram holds one reading per 10 ms cycle, or, sending on input, the readings
// of the polls since the previous one merged: the first and the latest of the run.
bool everyBatch(const std::vector<std::vector<double>>& packets) {
    for (size_t i = 1; i < packets.size(); ++i) {
        if (packets[i].empty() || packets[i - 1].empty())
            return false;
        const double step = packets[i].front() - packets[i - 1].back();
        if (step != 1.0 && step != -199.0)
            return false;
    }
    return true;
}

// The named destination of one kind, and what its receiver got.
struct NamedDestination {
    const char* kind;
    std::string failureSaid;
    std::string resolvesAgainSaid;
    friend void PrintTo(const NamedDestination& destination, std::ostream* out) {
        *out << destination.kind;
    }
};

class DestinationLookupTest : public ::testing::TestWithParam<NamedDestination> {
protected:
    std::shared_ptr<ScriptedNames> names = std::make_shared<ScriptedNames>();
    MappingTable table;
    Destinations destinations;
    InputManager manager{table, destinations};
    TickingDevice axis;
};

// Under a running session: the name does not resolve at the start (and its lookups hang for a
// while, as when the name server does not answer), then resolves. The other destination gets
// every batch throughout; the failure and its end are each said once; the server then receives.
TEST_P(DestinationLookupTest, ANameThatResolvesLateIsSaidOnceAndTheOthersKeepReceiving) {
    const NamedDestination& named = GetParam();
    testing::UdpReceiver other;
    testing::UdpReceiver renderer;
    testing::OscReceiver desk;
    NetworkSink otherSink("127.0.0.1", other.port());
    std::unique_ptr<OutputSink> namedSink;
    if (std::string(named.kind) == "udp")
        namedSink = std::make_unique<NetworkSink>("renderer.show", renderer.port(),
                                                  ScriptedNames::lookUp(names), kLookUpEvery);
    else
        namedSink =
            std::make_unique<OscSink>("renderer.show", desk.port(), OscSink::Addresses::numbered,
                                      ScriptedNames::lookUp(names), kLookUpEvery);
    size_t toRenderer = 0;
    auto namedGot = [&] {
        if (std::string(named.kind) != "udp")
            return desk.received().size();
        while (renderer.receive(0ms)) ++toRenderer;
        return toRenderer;
    };
    table.insert(InputKey(kJoystickDevice, 0, 0), TargetKey(1, 2, 3));
    manager.addDevice(axis);
    destinations.add(*namedSink);
    destinations.add(otherSink);
    namedSink->waitForAddress();  // the first answer: it does not resolve

    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    manager.start();
    std::vector<std::string> toOther;
    auto receiveOther = [&](size_t count) {
        while (toOther.size() < count) {
            auto datagram = other.receive();
            if (!datagram)
                return false;
            toOther.push_back(*datagram);
        }
        return true;
    };
    names->hold(true);
    ASSERT_TRUE(eventually([&] { return names->holdsALookup(); }));
    ASSERT_TRUE(receiveOther(30));  // while a lookup hangs
    names->hold(false);
    ASSERT_TRUE(receiveOther(60));
    EXPECT_EQ(namedGot(), 0u);

    names->resolve("renderer.show", "127.0.0.1");
    ASSERT_TRUE(eventually([&] { return namedGot() > 0; }));
    const size_t sinceResolved = toOther.size();
    ASSERT_TRUE(receiveOther(sinceResolved + 30));
    manager.stop();
    StreamWriter::shared().flush();  // the streams are written on their own thread
    ::testing::internal::GetCapturedStdout();
    const std::string said = ::testing::internal::GetCapturedStderr();

    EXPECT_TRUE(everyBatch(packetValues(toOther))) << "the other destination missed batches";
    EXPECT_EQ(occurrences(said, named.failureSaid), 1u) << said;
    EXPECT_EQ(occurrences(said, named.resolvesAgainSaid), 1u) << said;
    EXPECT_LT(said.find(named.failureSaid), said.find(named.resolvesAgainSaid)) << said;
    const std::set<std::thread::id> lookUps = names->lookUpThreads();
    EXPECT_EQ(lookUps.count(axis.pollingThread()), 0u) << "a lookup ran on the polling thread";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DestinationLookupTest,
    ::testing::Values(NamedDestination{"udp", "Cannot resolve address [renderer.show]: Error -2",
                                       "Address [renderer.show] resolves again: 127.0.0.1"},
                      NamedDestination{"osc",
                                       "Cannot resolve OSC address [renderer.show]: Name or "
                                       "service not known",
                                       "OSC address [renderer.show] resolves again: 127.0.0.1"}),
    [](const auto& info) { return std::string(info.param.kind); });

// A name that stops resolving keeps its last address (the machine is most likely still there),
// is said once, and moves to the address it gives once it resolves again: 127.0.0.2 stands for
// the renderer's new address, listening on the same port.
TEST(DestinationAddressTest, ANameThatStopsResolvingKeepsItsAddressUntilItGivesANewOne) {
    auto names = std::make_shared<ScriptedNames>();
    names->resolve("renderer.show", "127.0.0.1");
    testing::UdpReceiver before;
    testing::UdpReceiver after("127.0.0.2", before.port());
    UDPClient client("renderer.show", before.port(), ScriptedNames::lookUp(names), kLookUpEvery);
    client.waitForAddress();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(client.connect());
    EXPECT_TRUE(client.send("{01:00:00:1.0;}"));
    EXPECT_EQ(before.receive().value_or(""), "{01:00:00:1.0;}");

    names->forget("renderer.show");
    std::string said;
    ASSERT_TRUE(eventually([&] {
        client.send("{02:00:00:1.0;}");  // still reaches the last address
        StreamWriter::shared().flush();  // the streams are written on their own thread
        said += ::testing::internal::GetCapturedStderr();
        ::testing::internal::CaptureStderr();
        return said.find("Cannot resolve") != std::string::npos;
    }));
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(client.send("{03:00:00:1.0;}"));
    EXPECT_FALSE(before.drain(50ms).empty());

    names->resolve("renderer.show", "127.0.0.2");
    ASSERT_TRUE(eventually([&] {
        client.send("{04:00:00:1.0;}");
        return after.receive(1ms).has_value();
    }));
    for (int i = 0; i < 10; ++i) client.send("{05:00:00:1.0;}");
    StreamWriter::shared().flush();  // the streams are written on their own thread
    said += ::testing::internal::GetCapturedStderr();
    const std::string out = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(occurrences(said,
                          "Cannot resolve address [renderer.show]: Error -2 (server "
                          "renderer.show:" +
                              std::to_string(before.port()) + "; sending on to 127.0.0.1"),
              1u)
        << said;
    EXPECT_EQ(occurrences(said, "Address [renderer.show] resolves again: 127.0.0.2"), 1u) << said;
    EXPECT_EQ(occurrences(out, "UDPClient connecting to: renderer.show"), 2u) << out;
    EXPECT_EQ(after.drain(50ms).size(), 10u);
}

// A destination removed while its lookup hangs (a name server that does not answer) is destroyed
// at once: the lookup thread ends on its own when the lookup returns.
TEST(DestinationAddressTest, DestroyingADestinationNeverWaitsForAHangingLookup) {
    auto names = std::make_shared<ScriptedNames>();
    names->hold(true);
    {
        NetworkSink sink("renderer.show", 6000, ScriptedNames::lookUp(names), kLookUpEvery);
        ASSERT_TRUE(eventually([&] { return names->holdsALookup(); }));
    }  // a wait here would never end: the lookup is held until below
    names->hold(false);
    EXPECT_TRUE(eventually([&] { return !names->holdsALookup(); }));
}

}  // namespace
}  // namespace gantrix
