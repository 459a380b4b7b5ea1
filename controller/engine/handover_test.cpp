// The hand-over from the polling thread to the window: what an offer hands over and when, and
// that a reader racing the publisher only ever sees whole values (the TSan build checks the guard).
#include "controller/engine/handover.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace gantrix {
namespace {

using Values = std::vector<int>;

Values shownOf(const Handover<Values>& handover) {
    Values shown;
    handover.read([&](const Values& value) { shown = value; });
    return shown;
}

TEST(Handover, AnOfferHandsOverOnlyAChangeAndAHeldGuardOnlyDelaysIt) {
    Handover<Values> handover;
    EXPECT_FALSE(handover.offer()) << "nothing to hand over yet";
    EXPECT_EQ(handover.version(), 0u);

    handover.own().push_back(1);
    handover.markChanged();
    EXPECT_TRUE(handover.offer());
    EXPECT_EQ(handover.version(), 1u);
    // An offer with nothing new neither copies nor tells the window to read again.
    EXPECT_FALSE(handover.offer());
    EXPECT_EQ(handover.version(), 1u);

    handover.publish(Values{2, 2});
    EXPECT_EQ(handover.version(), 2u);
    EXPECT_EQ(handover.copy(), (Values{2, 2}));

    // The window holds the guard while the polling thread offers: the polling thread does not
    // wait, and the value arrives with the next cycle's offer.
    handover.own() = {3, 3, 3};
    handover.markChanged();
    bool offeredWhileHeld = true;
    const uint64_t readVersion = handover.read([&](const Values& shown) {
        EXPECT_EQ(shown, (Values{2, 2}));
        std::thread polling([&] { offeredWhileHeld = handover.offer(); });
        polling.join();
    });
    EXPECT_FALSE(offeredWhileHeld);
    EXPECT_EQ(readVersion, 2u);
    EXPECT_EQ(shownOf(handover), (Values{2, 2}));
    EXPECT_TRUE(handover.offer());
    EXPECT_EQ(handover.version(), 3u);
    EXPECT_EQ(shownOf(handover), (Values{3, 3, 3}));

    // Between runs the window starts both copies afresh; the version still grows.
    handover.reset({});
    EXPECT_EQ(handover.version(), 4u);
    EXPECT_TRUE(handover.copy().empty());
    EXPECT_FALSE(handover.offer());
}

TEST(Handover, AReaderSeesOnlyWholeValuesNeverOlderThanOneItSaw) {
    Handover<Values> handover;
    constexpr int kCycles = 20000;
    std::atomic<bool> done{false};
    std::thread polling([&] {
        for (int cycle = 1; cycle <= kCycles; ++cycle) {
            // A value of `cycle % 5 + 1` elements, all `cycle`: a torn copy shows as a mix.
            handover.own().assign(static_cast<size_t>(cycle % 5 + 1), cycle);
            handover.markChanged();
            handover.offer();
        }
        done = true;
    });
    int seen = 0;
    uint64_t versionSeen = 0;
    while (!done) {  // reads as fast as it can: the worst case for the publisher
        Values shown;
        const uint64_t version = handover.read([&](const Values& value) { shown = value; });
        EXPECT_GE(version, versionSeen);
        versionSeen = version;
        if (shown.empty())
            continue;
        const int cycle = shown.front();
        ASSERT_EQ(shown, Values(static_cast<size_t>(cycle % 5 + 1), cycle)) << "a torn value";
        EXPECT_GE(cycle, seen);
        seen = cycle;
    }
    polling.join();
    handover.offer();  // this thread takes the polling thread's place for its next cycle
    EXPECT_EQ(handover.copy(), Values(static_cast<size_t>(kCycles % 5 + 1), kCycles));
}

}  // namespace
}  // namespace gantrix
