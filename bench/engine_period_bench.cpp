// The polling cycle's period as the input manager keeps it: a device notes the time of every poll
// over a whole session (10 s by default) and the intervals between polls are summarised as their
// mean and their 50th, 99th percentile and largest value, against the 10 ms goal.
//
//   engine_period_bench [SECONDS] [--hogs N] [--fixed-cycle]
//
// --hogs N runs N busy threads beside the session, to see the period under CPU load.
// --fixed-cycle measures the 10 ms grid; without it the device, which cannot wake the polling
// thread (as SDL's joysticks), is polled every millisecond while the session sends on input.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "bench/cpu_hogs.h"
#include "controller/engine/input_manager.h"
#include "controller/engine/mapping_table.h"

namespace {

using Clock = std::chrono::steady_clock;

// Notes when it is polled; nothing else.
class StampingDevice : public gantrix::InputDevice {
public:
    int start() override { return 0; }
    int stop() override { return 0; }
    int poll(gantrix::EventList& events) override {
        std::lock_guard lock(guard);
        stamps.push_back(Clock::now());
        return static_cast<int>(events.size());
    }
    std::vector<Clock::time_point> taken() {
        std::lock_guard lock(guard);
        return stamps;
    }

private:
    std::mutex guard;  // guards stamps: the polling thread writes, main reads after the session
    std::vector<Clock::time_point> stamps;
};

double percentile(const std::vector<double>& sorted, double share) {
    const size_t at = static_cast<size_t>(share * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(at, sorted.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 10.0;
    int hogs = 0;
    bool fixedCycle = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--hogs" && i + 1 < argc) {
            hogs = std::atoi(argv[++i]);
        } else if (argument == "--fixed-cycle") {
            fixedCycle = true;
        } else {
            seconds = std::atof(argv[i]);
        }
    }
    // The session's trace goes to a folder of its own, not the user's log.
    const auto logs = std::filesystem::temp_directory_path() / "gantrix-period-bench";
    setenv("XDG_STATE_HOME", logs.c_str(), 1);

    gantrix::bench::CpuHogs hogThreads(hogs);

    gantrix::MappingTable table;
    gantrix::Destinations destinations;
    gantrix::InputManager manager(table, destinations);
    StampingDevice device;
    manager.addDevice(device);
    manager.usePacing(gantrix::SendPacing{fixedCycle, gantrix::SendPacing::kDefaultMaxRate});
    manager.start();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    manager.stop();
    hogThreads.stop();
    // How the polling thread was scheduled, as it told the debug log.
    std::string scheduling = "scheduling not reported";
    {
        std::ifstream debug(logs / "gantrix" / "debug.txt");
        for (std::string line; std::getline(debug, line);) {
            if (line.rfind("Polling thread: ", 0) == 0)
                scheduling = line;
        }
    }
    std::filesystem::remove_all(logs);

    const std::vector<Clock::time_point> stamps = device.taken();
    if (stamps.size() < 3) {
        std::fprintf(stderr, "too few cycles: %zu\n", stamps.size());
        return 1;
    }
    std::vector<double> intervals;
    for (size_t i = 1; i < stamps.size(); ++i) {
        intervals.push_back(
            std::chrono::duration<double, std::milli>(stamps[i] - stamps[i - 1]).count());
    }
    const double mean = std::accumulate(intervals.begin(), intervals.end(), 0.0) /
                        static_cast<double>(intervals.size());
    std::sort(intervals.begin(), intervals.end());
    const double goal = fixedCycle ? 10.0 : 1.0;
    std::printf("%s period over %.1f s, %zu intervals, %d CPU hog%s\n",
                fixedCycle ? "fixed cycle" : "polled device (sending on input)", seconds,
                intervals.size(), hogs, hogs == 1 ? "" : "s");
    std::printf("  %s\n", scheduling.c_str());
    std::printf("  mean %.4f ms (%+.3f%% against %.0f ms)\n", mean, (mean - goal) / goal * 100.0,
                goal);
    std::printf("  p50  %.4f ms\n", percentile(intervals, 0.50));
    std::printf("  p99  %.4f ms\n", percentile(intervals, 0.99));
    std::printf("  max  %.4f ms\n", intervals.back());
    return 0;
}
