// OSC input at 1,000 messages a second (liblo's lo_send, 5 addresses in turn) into an OSC device
// polled every 10 ms as the polling thread does: what a poll costs as a share of the period (mean
// and longest), and whether the latest value of every address reached the polls (values only
// grow, so a poll that shows a smaller value than one before it, or a last poll that misses the
// last value sent, lost one). Prints the figures; nothing is asserted.
#include <arpa/inet.h>
#include <lo/lo.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "controller/kinds/osc/osc_device.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kAddresses = 5;  // two messages to each in a cycle: only the latest is read
constexpr int kRate = 1000;    // messages a second
constexpr int kSeconds = 5;
constexpr float kSteps = 8192.0f;  // values k / kSteps for k = 1, 2, ...

uint16_t freePort() {
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    close(probe);
    return ntohs(address.sin_port);
}

}  // namespace

int main() {
    using namespace gantrix;
    OscAddresses table;
    OscInputPlace place;
    const uint16_t port = freePort();
    place.set({"127.0.0.1", port});
    std::vector<std::string> addresses;
    std::unordered_map<uint16_t, int> indexOf;
    for (int n = 0; n < kAddresses; ++n) {
        addresses.push_back("/bench/fader" + std::to_string(n));
        const uint16_t number = table.numberOf(addresses.back(), 0);
        table.setRange(number, 0.0f, kSteps);  // k reads as -100 + 200 k / kSteps
        indexOf[number] = n;
    }
    OscDevice device(0, place, table);
    if (device.start() != 0) {
        std::fprintf(stderr, "cannot listen: %s\n", device.presence().reason.c_str());
        return 1;
    }

    std::vector<int> lastSent(kAddresses, 0);
    std::atomic<bool> sending{true};
    std::thread sender([&] {
        lo_address to = lo_address_new("127.0.0.1", std::to_string(port).c_str());
        const auto start = Clock::now();
        for (int sent = 0; sent < kRate * kSeconds; ++sent) {
            std::this_thread::sleep_until(start + sent * 1000us);
            const int n = sent % kAddresses;
            const int k = sent / kAddresses + 1;
            lo_send(to, addresses[static_cast<size_t>(n)].c_str(), "f", static_cast<float>(k));
            lastSent[static_cast<size_t>(n)] = k;
        }
        lo_address_free(to);
        sending = false;
    });

    std::vector<float> lastSeen(kAddresses, -1000.0f);
    int backwards = 0;
    long polls = 0;
    long events = 0;
    double totalSeconds = 0.0;
    double longest = 0.0;
    EventList got;
    got.reserve(256);
    const auto pollOnce = [&] {
        got.clear();
        const auto begin = Clock::now();
        device.poll(got);
        const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        totalSeconds += seconds;
        longest = std::max(longest, seconds);
        ++polls;
        events += static_cast<long>(got.size());
        for (const InputEvent& event : got) {
            float& seen = lastSeen[static_cast<size_t>(indexOf[event.control])];
            if (event.controlValue < seen)
                ++backwards;
            seen = event.controlValue;
        }
    };
    auto next = Clock::now();
    while (sending) {
        next += 10ms;
        std::this_thread::sleep_until(next);
        pollOnce();
    }
    sender.join();
    std::this_thread::sleep_for(50ms);  // the last datagrams on their way
    pollOnce();
    device.stop();

    int latestReached = 0;
    for (int n = 0; n < kAddresses; ++n) {
        const float expected =
            oscScaled(static_cast<float>(lastSent[static_cast<size_t>(n)]), 0.0f, kSteps);
        latestReached += lastSeen[static_cast<size_t>(n)] == expected ? 1 : 0;
    }
    std::printf("OSC input, %d messages/s to %d addresses for %d s, polled every 10 ms\n", kRate,
                kAddresses, kSeconds);
    std::printf("  messages read %llu of %d, malformed %llu\n",
                static_cast<unsigned long long>(device.receiver().messages()), kRate * kSeconds,
                static_cast<unsigned long long>(device.receiver().malformed()));
    std::printf("  polls %ld, readings %ld (%.1f per poll)\n", polls, events,
                static_cast<double>(events) / static_cast<double>(polls));
    std::printf("  poll mean %.2f us = %.4f %% of the period, longest %.2f us = %.4f %%\n",
                1e6 * totalSeconds / static_cast<double>(polls),
                100.0 * totalSeconds / static_cast<double>(polls) / 0.010, 1e6 * longest,
                100.0 * longest / 0.010);
    std::printf("  latest value reached: %d of %d addresses; values gone backwards: %d\n",
                latestReached, kAddresses, backwards);
    return 0;
}
