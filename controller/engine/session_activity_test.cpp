// The session's published activity: counts and the last batch, read by another thread while the
// publisher runs (the TSan build checks the guard).
#include "controller/engine/session_activity.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace gantrix {
namespace {

Batch batchOf(int value) {
    return {CommandRecord{1, 2, 3, static_cast<float>(value)}};
}

TEST(SessionActivity, CountsEveryBatchAndKeepsTheLastWhileTheWindowReads) {
    SessionActivity activity;
    EXPECT_EQ(activity.batchesSent(), 0u);
    EXPECT_TRUE(activity.lastBatch().empty());

    constexpr int kBatches = 20000;
    std::atomic<bool> done{false};
    std::thread publisher([&] {
        for (int value = 1; value <= kBatches; ++value) activity.published(batchOf(value));
        done = true;
    });
    // Whatever the reader sees is a whole batch the publisher sent, never older than one it saw.
    double seen = 0;
    while (!done) {
        const Batch last = activity.lastBatch();
        if (last.empty())
            continue;
        ASSERT_EQ(last.size(), 1u);
        EXPECT_GE(last[0].value, seen);
        seen = last[0].value;
    }
    publisher.join();
    EXPECT_EQ(activity.batchesSent(), static_cast<uint64_t>(kBatches));
    EXPECT_GE(activity.lastBatch()[0].value, seen);
    // With no reader in the way, a publication is always kept.
    activity.published(batchOf(kBatches + 1));
    EXPECT_EQ(activity.lastBatch(), batchOf(kBatches + 1));
}

}  // namespace
}  // namespace gantrix
