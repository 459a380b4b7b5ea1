// The live values the polling thread publishes for the window: one reading per controller key,
// handed over without waiting while another thread reads (the TSan build checks the guard).
#include "controller/engine/live_values.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace gantrix {
namespace {

InputEvent midiControl(int16_t channel, uint16_t control, float value, float controlValue) {
    InputEvent event{0, 0, channel, value};
    event.control = control;
    event.controlValue = controlValue;
    return event;
}

LiveValues::Table published(const LiveValues& live) {
    LiveValues::Table table;
    live.readInto(table);
    return table;
}

TEST(LiveValues, KeepsTheLatestReadingOfEachKeyAsTheLookupSeesIt) {
    LiveValues live;
    live.take({{1, 0, 0, 10.0f}, {2, 0, 57, 1.0f}, {1, 0, 0, -40.0f}});  // X read twice
    // A MIDI control's reading: its own value under its own key, the channel's under the channel.
    live.take({midiControl(1, 0x0115, 50.0f, 51.2f)});
    EXPECT_EQ(live.version(), 0u) << "nothing is shown before the offer";
    live.offer();
    EXPECT_EQ(live.version(), 1u);

    const struct {
        InputKey key;
        std::optional<float> value;
    } cases[] = {
        {InputKey(1, 0, 0), -40.0f},         // the later reading wins
        {InputKey(2, 0, 57), 1.0f},          // the space bar
        {InputKey(0, 0, 1, 0x0115), 51.2f},  // the control
        {InputKey(0, 0, 1), 50.0f},          // its channel
        {InputKey(1, 0, 1), std::nullopt},   // never read
        {InputKey(0, 0, 1, 0x0116), std::nullopt},
    };
    const LiveValues::Table table = published(live);
    for (const auto& c : cases) EXPECT_EQ(LiveValues::find(table, c.key), c.value) << c.key.key;
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end(),
                               [](const auto& l, const auto& r) { return l.key < r.key; }));

    live.take({{1, 0, 0, -40.0f}});
    live.offer();
    EXPECT_EQ(live.version(), 1u) << "an unchanged reading hands nothing over";

    LiveValues::Table table2;
    const uint64_t firstRun = live.readInto(table2).run;
    live.restart();  // a new run: what the former one read may be gone
    EXPECT_EQ(live.version(), 1u) << "handed over with the run's first cycle";
    live.take({{1, 0, 1, 3.0f}});
    live.offer();
    const LiveValues::Handed handed = live.readInto(table2);
    EXPECT_EQ(handed.version, 2u);
    EXPECT_EQ(handed.run, firstRun + 1);
    EXPECT_EQ(table2, (LiveValues::Table{{InputKey(1, 0, 1), 3.0f}}));
}

// The reader only ever sees whole tables the publisher made, each at least as new as the last it
// saw; a reader that holds the guard at an offer delays the table to the next offer, never loses
// it.
TEST(LiveValues, AReaderSeesWholeTablesAndTheLastOneArrives) {
    LiveValues live;
    constexpr int kCycles = 20000;
    std::atomic<bool> done{false};
    std::thread polling([&] {
        for (int cycle = 1; cycle <= kCycles; ++cycle) {
            const float value = static_cast<float>(cycle);
            // Two controls that always move together: a torn table would show them apart.
            live.take({{1, 0, 0, value}, {1, 0, 1, value}});
            live.offer();
        }
        done = true;
    });
    float seen = 0;
    uint64_t versionSeen = 0;
    LiveValues::Table table;
    while (!done) {
        const uint64_t version = live.readInto(table).version;
        EXPECT_GE(version, versionSeen);
        versionSeen = version;
        if (table.empty())
            continue;
        ASSERT_EQ(table.size(), 2u);
        ASSERT_EQ(table[0].value, table[1].value) << "a torn table";
        EXPECT_GE(table[0].value, seen);
        seen = table[0].value;
    }
    polling.join();
    live.offer();  // this thread takes the polling thread's place for its next cycle
    ASSERT_EQ(published(live).size(), 2u);
    EXPECT_EQ(published(live)[0].value, static_cast<float>(kCycles));
}

}  // namespace
}  // namespace gantrix
