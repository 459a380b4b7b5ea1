// From input to datagram when sending on input: a device that wakes the polling thread as MIDI
// reception, the OSC receiver and the keyboard's follower do is given a reading, and the time
// until its datagram reaches a receiver on this machine is summarised (median, p95). Then
// readings come every millisecond for two seconds and the datagrams' rate and gaps are counted
// against the maximum rate, and the process's CPU use is taken idle with two polled devices (as
// two joysticks) and under the 1 kHz input. The figures are printed, never judged.
//
//   wake_latency_bench [--hogs N] [--max-rate HZ]
//
// The devices here are stand-ins: the X server's and JACK's own delays are not in these figures.
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/cpu_hogs.h"
#include "controller/engine/input_manager.h"
#include "controller/engine/mapping_table.h"
#include "controller/engine/network_sink.h"
#include "controller/engine/testing/udp_receiver.h"

namespace {

using Clock = std::chrono::steady_clock;

class GivenDevice : public gantrix::InputDevice {
public:
    explicit GivenDevice(bool wakes) : wakes_(wakes) {}
    int start() override { return 0; }
    int stop() override { return 0; }
    bool wakeOnInput(gantrix::InputWakeup* wakeup) override {
        wakeup_.use(wakes_ ? wakeup : nullptr);
        return wakes_;
    }
    int poll(gantrix::EventList& events) override {
        std::lock_guard lock(guard_);
        events.insert(events.end(), given_.begin(), given_.end());
        given_.clear();
        return static_cast<int>(events.size());
    }
    void give(float value) {
        {
            std::lock_guard lock(guard_);
            given_.push_back(gantrix::InputEvent{0, 0, 1, value});
        }
        wakeup_.wake();
    }

private:
    bool wakes_;
    gantrix::WakeupLink wakeup_;
    std::mutex guard_;
    std::vector<gantrix::InputEvent> given_;
};

double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    const size_t at = static_cast<size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    int hogs = 0;
    int maxRate = gantrix::SendPacing::kDefaultMaxRate;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string argument = argv[i];
        if (argument == "--hogs")
            hogs = std::atoi(argv[i + 1]);
        else if (argument == "--max-rate")
            maxRate = std::atoi(argv[i + 1]);
    }
    const auto logs = std::filesystem::temp_directory_path() / "gantrix-wake-bench";
    setenv("XDG_STATE_HOME", logs.c_str(), 1);
    gantrix::bench::CpuHogs hogThreads(hogs);

    gantrix::MappingTable table;
    table.insert(gantrix::InputKey(0, 0, 1), gantrix::TargetKey(1, 0, 1));
    gantrix::Destinations destinations;
    gantrix::testing::UdpReceiver receiver;
    gantrix::NetworkSink sink("127.0.0.1", receiver.port());
    destinations.add(sink);
    gantrix::InputManager manager(table, destinations);
    manager.usePacing(gantrix::SendPacing{false, maxRate});
    GivenDevice device(true);
    GivenDevice joystick1(false), joystick2(false);
    manager.addDevice(device);
    manager.addDevice(joystick1);
    manager.addDevice(joystick2);
    manager.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    // Idle, with the two polled devices.
    const auto idleFrom = Clock::now();
    const double idleCpu = processCpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double idleShare = (processCpuSeconds() - idleCpu) /
                             std::chrono::duration<double>(Clock::now() - idleFrom).count();

    // One reading at a time, after a quiet stretch longer than the interval.
    std::vector<double> latencies;
    for (int i = 0; i < 300; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        const auto given = Clock::now();
        device.give(static_cast<float>(i % 100));
        if (!receiver.receive(std::chrono::milliseconds(500)))
            continue;
        latencies.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - given).count());
    }

    // A reading every millisecond for two seconds.
    std::atomic<bool> receiving{true};
    std::vector<Clock::time_point> arrivals;
    std::thread counting([&] {
        while (receiving.load()) {
            if (receiver.receive(std::chrono::milliseconds(50)))
                arrivals.push_back(Clock::now());
        }
    });
    const auto busyFrom = Clock::now();
    const double busyCpu = processCpuSeconds();
    auto next = busyFrom;
    for (int i = 0; i < 2000; ++i) {
        next += std::chrono::milliseconds(1);
        std::this_thread::sleep_until(next);
        device.give(static_cast<float>(i % 200));
    }
    const double busySeconds = std::chrono::duration<double>(Clock::now() - busyFrom).count();
    const double busyShare = (processCpuSeconds() - busyCpu) / busySeconds;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    receiving = false;
    counting.join();
    manager.stop();
    hogThreads.stop();
    std::filesystem::remove_all(logs);

    std::printf("sending on input, max rate %d/s, %d CPU hog%s\n", maxRate, hogs,
                hogs == 1 ? "" : "s");
    if (!latencies.empty()) {
        std::printf("  reading to datagram: median %.3f ms, p95 %.3f ms (%zu of 300 arrived)\n",
                    percentile(latencies, 0.5), percentile(latencies, 0.95), latencies.size());
    }
    std::vector<double> gaps;
    for (size_t i = 1; i < arrivals.size(); ++i)
        gaps.push_back(
            std::chrono::duration<double, std::milli>(arrivals[i] - arrivals[i - 1]).count());
    if (!gaps.empty()) {
        const double interval = 1000.0 / maxRate;
        const auto wide = std::count_if(gaps.begin(), gaps.end(),
                                        [&](double gap) { return gap >= 0.8 * interval; });
        std::printf(
            "  1 kHz input: %zu datagrams in %.2f s (%.1f/s), gaps p1 %.3f ms, min %.3f ms,"
            " %.2f%% of gaps >= %.1f ms\n",
            arrivals.size(), busySeconds, static_cast<double>(arrivals.size()) / busySeconds,
            percentile(gaps, 0.01), *std::min_element(gaps.begin(), gaps.end()),
            100.0 * static_cast<double>(wide) / static_cast<double>(gaps.size()), 0.8 * interval);
    }
    std::printf(
        "  CPU (whole process, of one core): idle with two polled devices %.2f%%, "
        "at 1 kHz input %.2f%%\n",
        idleShare * 100.0, busyShare * 100.0);
    return 0;
}
