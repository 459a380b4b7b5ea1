// What the live values add to the polling thread's cycle, as a share of its 10 ms period: taking a
// cycle of 60 readings (three joysticks' worth, every one changed) into the table and offering it
// to the window, with no reader, with a reader at the display's pace (every 40 ms) and with a
// reader that reads without pause (the worst case: the offer finds the guard taken more often and
// hands the table over later). "late_offers_pct" is the share of offers that found the guard
// taken and left the table for the next cycle.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "controller/engine/live_values.h"

namespace {

using namespace gantrix;

constexpr int kReadings = 60;
constexpr double kPeriodSeconds = 0.010;

EventList cycleOf(int cycle) {
    EventList events;
    for (int i = 0; i < kReadings; ++i) {
        events.push_back({kJoystickDevice, static_cast<int16_t>(i / 20),
                          static_cast<int16_t>(i % 20),
                          static_cast<float>((cycle + i) % 200 - 100)});
    }
    return events;
}

void BM_TakeAndOffer(benchmark::State& state) {
    const int readerPauseMs = static_cast<int>(state.range(0));  // -1: no reader
    LiveValues live;
    std::atomic<bool> done{false};
    std::thread reader;
    if (readerPauseMs >= 0) {
        reader = std::thread([&] {
            LiveValues::Table table;
            while (!done) {
                live.readInto(table);
                if (readerPauseMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(readerPauseMs));
            }
        });
    }
    EventList cycles[2] = {cycleOf(0), cycleOf(1)};
    double seconds = 0.0;
    int64_t late = 0;
    int64_t cycle = 0;
    for (auto _ : state) {
        const uint64_t before = live.version();
        const auto begin = std::chrono::steady_clock::now();
        live.take(cycles[cycle % 2]);
        live.offer();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        if (live.version() == before)
            ++late;
        ++cycle;
    }
    done = true;
    if (reader.joinable())
        reader.join();
    state.counters["period_share_pct"] =
        100.0 * seconds / static_cast<double>(state.iterations()) / kPeriodSeconds;
    state.counters["late_offers_pct"] =
        100.0 * static_cast<double>(late) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TakeAndOffer)->ArgName("reader_pause_ms")->Arg(-1)->Arg(40)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
