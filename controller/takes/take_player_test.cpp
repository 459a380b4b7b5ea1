#include "controller/takes/take_player.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "controller/engine/encode_packet.h"

namespace gantrix {
namespace {

constexpr int64_t kStartNs = 7'000'000'000;  // the first cycle's deadline in these tests
constexpr int64_t kCycleNs = 10'000'000;

// Runs `player` over cycles on the 10 ms grid; `live(cycle)` gives each cycle's live records.
// Returns what the player added in each cycle.
std::vector<Batch> play(
    TakePlayer& player, int cycles,
    const std::function<Batch(int)>& live = [](int) { return Batch{}; }) {
    std::vector<Batch> added;
    Frame frame;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        frame.cycle = static_cast<uint64_t>(cycle);
        frame.scheduledAt = kStartNs + cycle * kCycleNs;
        frame.sessionTime = cycle * kCycleNs;
        frame.records = live(cycle);
        const size_t liveCount = frame.records.size();
        player.addRecords(frame);
        added.emplace_back(frame.records.begin() + static_cast<std::ptrdiff_t>(liveCount),
                           frame.records.end());
    }
    return added;
}

std::string packets(const Batch& records) {
    std::string text;
    forEachPacket(records, [&](std::string_view packet) { text += packet; });
    return text;
}

// Each frame leaves in the first cycle whose time from playback's start has reached it: on the
// grid, the very cycle it was recorded in, as the same packet (the full-precision values round
// to the wire's decimal as they did live; two readings of one part in a cycle stay two).
// Frames between grid points wait for the next cycle, where a later one's value for a part
// replaces an earlier one's.
TEST(TakePlayerTest, FramesLeaveAtTheirTimeFromTheStartOfPlayback) {
    Take take;
    take.frames = {
        {0, {{1, 2, 3, 0.25}, {1, 2, 4, -3.04999}}},
        {10'000, {{1, 2, 3, 0.35}, {1, 2, 3, 0.45}}},
        {40'000, {{1, 2, 4, 12.05}}},
        {41'000, {{1, 2, 3, 1.0}}},
        {45'000, {{1, 2, 3, 2.0}, {1, 2, 4, 3.0}}},
    };
    TakePlayer player(take);
    const std::vector<Batch> added = play(player, 7);
    const std::vector<Batch> expected{
        take.frames[0].records, take.frames[1].records,           {}, {},
        take.frames[2].records, {{1, 2, 3, 2.0}, {1, 2, 4, 3.0}}, {}};
    EXPECT_EQ(added, expected);
    EXPECT_EQ(packets(added[0]), "{01:02:03:0.2;01:02:04:-3.0;}");
    EXPECT_TRUE(player.finished());
    EXPECT_EQ(player.position(), 45'000);
}

TEST(TakePlayerTest, UnfinishedUntilTheLastFrameWasPlayed) {
    Take take;
    take.frames = {{0, {{1, 2, 3, 1.0}}}, {30'000, {{1, 2, 3, 2.0}}}};
    TakePlayer player(take);
    play(player, 3);
    EXPECT_FALSE(player.finished());
    EXPECT_EQ(player.position(), 20'000);
}

// Starting inside the take sends every part's last value before that point at once (the
// chase), then the frames from there on at their time less the starting point.
TEST(TakePlayerTest, StartingInsideATakeChasesEachPartsLastValue) {
    Take take;
    take.frames = {
        {0, {{1, 2, 3, 1.0}, {1, 2, 4, 10.0}, {1, 2, 5, 100.0}}},
        {10'000, {{1, 2, 3, 2.0}}},
        {20'000, {{1, 2, 4, 20.0}}},
        {30'000, {{1, 2, 5, 300.0}}},
        {40'000, {{1, 2, 3, 4.0}}},
    };
    TakePlayer player(take);
    player.startAt(25'000);
    const std::vector<Batch> added = play(player, 3);
    EXPECT_EQ(added[0], (Batch{{1, 2, 3, 2.0}, {1, 2, 4, 20.0}, {1, 2, 5, 100.0}}));
    EXPECT_EQ(added[1], (Batch{{1, 2, 5, 300.0}}));  // 30 ms is 5 ms after the start
    EXPECT_EQ(added[2], (Batch{{1, 2, 3, 4.0}}));
}

// Live input over a playing take, per way of arming: what the take still sends for part P
// (1:2:3), which the take moves every cycle (value = cycle) and a puppeteer moves once, at
// cycle 3, to 100. Part Q (1:2:4), never touched, keeps playing in every case.
TEST(TakePlayerTest, LiveInputTakesArmedPartsByTheirMode) {
    Take take;
    for (int cycle = 0; cycle < 30; ++cycle)
        take.frames.push_back({cycle * 10'000, {{1, 2, 3, 1.0 * cycle}, {1, 2, 4, -1.0 * cycle}}});
    const auto takeValue = [](int cycle) { return std::optional<double>(cycle); };
    const auto latched = [](int cycle) {
        return cycle < 3 ? std::optional<double>(cycle) : std::nullopt;
    };
    // Touch, gliding back over 100 ms: live owns P while it moves and until it has rested
    // 100 ms (cycle 13), then P glides from 100 to the take's value by cycle 23.
    const auto touched = [](int cycle) -> std::optional<double> {
        if (cycle < 3 || cycle >= 23)
            return cycle;
        if (cycle < 13)
            return std::nullopt;
        return 100.0 + (cycle - 100.0) * (cycle - 13) / 10.0;
    };
    struct Case {
        const char* what;
        std::vector<PartArm> arms;
        std::function<std::optional<double>(int)> expected;
    };
    const Case cases[] = {
        {"no arms: live latches what it touches", {}, latched},
        {"armed latch", {{1, 2, 3, OverdubMode::latch}}, latched},
        {"armed touch", {{1, 2, 3, OverdubMode::touch}}, touched},
        {"armed replace", {{1, 2, 3, OverdubMode::replace}}, [](int) { return std::nullopt; }},
        {"another part armed: P keeps playing (its live cycle wins in the merge)",
         {{1, 2, 9, OverdubMode::latch}, {1, 2, 4, OverdubMode::replace}},
         takeValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TakePlayer player(take);
        player.setArms(c.arms, 100'000);
        const std::vector<Batch> added = play(player, 30, [](int cycle) {
            return cycle == 3 ? Batch{{1, 2, 3, 100.0}} : Batch{};
        });
        const bool qReplaced = c.arms.size() == 2;
        for (int cycle = 0; cycle < 30; ++cycle) {
            SCOPED_TRACE(cycle);
            std::optional<double> p;
            std::optional<double> q;
            for (const CommandRecord& record : added[cycle]) {
                (record.c == 3 ? p : q) = record.value;
            }
            const std::optional<double> expected = c.expected(cycle);
            ASSERT_EQ(p.has_value(), expected.has_value());
            if (p) {
                EXPECT_DOUBLE_EQ(*p, *expected);
            }
            EXPECT_EQ(q, qReplaced ? std::nullopt : std::optional<double>(-cycle));
        }
        EXPECT_TRUE(player.finished());
    }
}

// Sending on input, the polling thread wakes when the player says its next records are due:
// at once before playback starts, then each frame's time from playback's start (less the
// starting point), a touched part's rest and every step of its glide; nothing once finished.
TEST(TakePlayerTest, SaysWhenItsNextRecordsAreDue) {
    constexpr int64_t kMsNs = 1'000'000;
    const auto addAt = [](TakePlayer& player, int64_t ms, Batch live = {}) {
        Frame frame;
        frame.scheduledAt = kStartNs + ms * kMsNs;
        frame.sessionTime = ms * kMsNs;
        frame.records = std::move(live);
        player.addRecords(frame);
    };
    const auto dueMs = [](const TakePlayer& player) -> std::optional<int64_t> {
        const auto due = player.nextDueAt();
        if (!due)
            return std::nullopt;
        return *due <= kStartNs ? 0 : (*due - kStartNs) / kMsNs;
    };
    {
        SCOPED_TRACE("frames");
        Take take;
        take.frames = {
            {0, {{1, 2, 3, 1.0}}}, {13'000, {{1, 2, 3, 2.0}}}, {40'000, {{1, 2, 3, 3.0}}}};
        TakePlayer player(take);
        EXPECT_EQ(dueMs(player), 0);
        addAt(player, 0);
        EXPECT_EQ(dueMs(player), 13);
        addAt(player, 13);
        EXPECT_EQ(dueMs(player), 40);
        addAt(player, 41);
        EXPECT_TRUE(player.finished());
        EXPECT_EQ(dueMs(player), std::nullopt);
    }
    {
        SCOPED_TRACE("started inside the take");
        Take take;
        take.frames = {{0, {{1, 2, 3, 1.0}}}, {30'000, {{1, 2, 3, 2.0}}}};
        TakePlayer player(take);
        player.startAt(25'000);
        addAt(player, 0);
        EXPECT_EQ(dueMs(player), 5);
    }
    {
        SCOPED_TRACE("a touched part");
        Take take;
        take.frames = {{0, {{1, 2, 3, 1.0}}}, {500'000, {{1, 2, 3, 2.0}}}};
        TakePlayer player(take);
        player.setArms({{1, 2, 3, OverdubMode::touch}}, 100'000);
        addAt(player, 0);
        EXPECT_EQ(dueMs(player), 500);
        addAt(player, 20, {{1, 2, 3, 100.0}});
        EXPECT_EQ(dueMs(player), 120) << "when live input has rested";
        addAt(player, 120);
        EXPECT_EQ(dueMs(player), 0) << "gliding: every frame";
        addAt(player, 220);
        EXPECT_EQ(dueMs(player), 500) << "the glide ended";
    }
}

TEST(TakePlayerTest, ModesReadAsTheyAreWritten) {
    for (OverdubMode mode : {OverdubMode::latch, OverdubMode::touch, OverdubMode::replace}) {
        OverdubMode read = mode == OverdubMode::latch ? OverdubMode::replace : OverdubMode::latch;
        EXPECT_TRUE(readOverdubMode(overdubModeText(mode), read));
        EXPECT_EQ(read, mode);
    }
    OverdubMode read = OverdubMode::touch;
    EXPECT_FALSE(readOverdubMode("Latch", read));
    EXPECT_EQ(read, OverdubMode::touch);
}

}  // namespace
}  // namespace gantrix
