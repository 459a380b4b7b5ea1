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
    while (!done) {  // reads as fast as it can: the worst case for the publisher
        const Batch last = activity.lastBatch();
        if (last.empty())
            continue;
        if (last.size() != 1u) {
            ADD_FAILURE() << "a batch of " << last.size() << " records";
            break;
        }
        EXPECT_GE(last[0].value, seen);
        seen = last[0].value;
    }
    publisher.join();
    EXPECT_EQ(activity.batchesSent(), static_cast<uint64_t>(kBatches));
    // A reader that held the guard at every try only delays the last batch to the next offer
    // (the polling thread's next cycle): it is never lost. (This thread takes the polling
    // thread's place once it has been joined.)
    activity.offer();
    EXPECT_EQ(activity.lastBatch(), batchOf(kBatches));
}

}  // namespace
}  // namespace gantrix
