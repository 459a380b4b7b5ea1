// The cycle clock as it runs, on a time the test moves: a late cycle is caught up on the original
// grid of deadlines, and only a stall of a second or more drops deadlines, keeping the phase.
#include "controller/engine/cycle_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "controller/engine/testing/fake_cycle_time.h"

namespace gantrix {
namespace {

using namespace std::chrono_literals;

constexpr int64_t kStart = 7'000'000'000;  // any point of the steady clock
constexpr int64_t kMs = 1'000'000;

TEST(CycleClockRunTest, LateCyclesAreCaughtUpOnTheGridAndOnlyAStallDropsDeadlines) {
    // Every cycle works 1 ms, except the third (cycle 2, scheduled at 20 ms), which takes `work`.
    // Times are in ms from the first cycle.
    struct Case {
        const char* what;
        std::chrono::nanoseconds work;
        std::vector<int64_t> scheduled;  // cycles 3, 4, 5
        std::vector<int64_t> woke;
    };
    const Case cases[] = {
        {"on time", 1ms, {30, 40, 50}, {30, 40, 50}},
        {"late by 2.5 periods: the next run at once, then back on time",
         25ms,
         {30, 40, 50},
         {45, 46, 50}},
        {"just within the catch-up limit: still catching up",
         990ms,
         {30, 40, 50},
         {1010, 1011, 1012}},
        {"a second behind: the missed deadlines dropped, the phase kept",
         1010ms,
         {1030, 1040, 1050},
         {1030, 1040, 1050}},
        {"a long stall", 1505ms, {1520, 1530, 1540}, {1525, 1530, 1540}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::FakeCycleTime time(kStart);
        CycleClock clock(10ms, time);
        clock.start();
        std::vector<int64_t> scheduled, woke;
        for (int cycle = 0; cycle < 6; ++cycle) {
            if (cycle > 0)
                clock.waitForNextCycle();
            if (cycle >= 3) {
                scheduled.push_back((clock.scheduled() - kStart) / kMs);
                woke.push_back((time.now() - kStart) / kMs);
            } else {
                EXPECT_EQ(clock.scheduled(), kStart + cycle * 10 * kMs);
            }
            time.pass(cycle == 2 ? c.work : 1ms);
        }
        EXPECT_EQ(scheduled, c.scheduled);
        EXPECT_EQ(woke, c.woke);
        EXPECT_EQ(clock.firstScheduled(), kStart);
    }
}

// Over a long run with late cycles now and then, the mean period stays the period: the cycles
// keep their deadlines, so none is lost and the loop ends where the grid says.
TEST(CycleClockRunTest, LateCyclesKeepTheMeanPeriod) {
    testing::FakeCycleTime time(kStart);
    CycleClock clock(10ms, time);
    clock.start();
    constexpr int kCycles = 1000;
    for (int cycle = 1; cycle < kCycles; ++cycle) {
        time.pass(cycle % 97 == 0 ? 43ms : 2ms);
        clock.waitForNextCycle();
        ASSERT_EQ(clock.scheduled() - kStart, cycle * 10 * kMs) << "cycle " << cycle;
    }
    // The last cycle woke on its deadline: the late ones were all made up.
    EXPECT_EQ(time.now(), kStart + (kCycles - 1) * 10 * kMs);
}

}  // namespace
}  // namespace gantrix
