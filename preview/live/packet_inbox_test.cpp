// The inbox between the receiving thread and the window: the latest value of each joint, every
// command in order, and what it does when the window stops taking.
#include "preview/live/packet_inbox.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using gantrix::Batch;
using gantrix::CommandRecord;
using gantrix::preview::PacketInbox;

// The joint {0, 0, 1} keeps its place at the front while its value goes 10, 20, 30. The three {2,
// 0, 3} records all stay, since dropping the 0.0 between the two 100.0 would lose a command.
TEST(PacketInboxTest, AJointKeepsItsLatestValueWhileCommandsKeepEveryOneInOrder) {
    PacketInbox inbox;
    const auto now = std::chrono::steady_clock::now();
    inbox.put({{0, 0, 1, 10.0}, {2, 0, 3, 100.0}}, now);
    inbox.put({{0, 0, 1, 20.0}, {1, 0, 1, 5.0}, {2, 0, 3, 0.0}}, now);
    inbox.put({{0, 0, 1, 30.0}, {2, 0, 3, 100.0}}, now + std::chrono::milliseconds(7));
    Batch taken;
    const auto figures = inbox.take(taken);
    const Batch expected{
        {0, 0, 1, 30.0}, {2, 0, 3, 100.0}, {1, 0, 1, 5.0}, {2, 0, 3, 0.0}, {2, 0, 3, 100.0}};
    EXPECT_EQ(taken, expected);
    EXPECT_EQ(figures.packets, 3u);
    EXPECT_TRUE(figures.any);
    EXPECT_EQ(figures.last, now + std::chrono::milliseconds(7));

    // The figures count from the start and are not reset by a take, so the emptied inbox still
    // reports 3 packets.
    const auto again = inbox.take(taken);
    EXPECT_TRUE(taken.empty());
    EXPECT_EQ(again.packets, 3u);
}

// The joint takes one of the 4096 places, which leaves 4095 for 4101 commands: 6 are dropped, not
// 5. The joint's second value finds the first still waiting and replaces it.
TEST(PacketInboxTest, CommandsBeyondTheLimitAreDroppedAndCountedWhileJointsStillUpdate) {
    PacketInbox inbox;
    const auto now = std::chrono::steady_clock::now();
    inbox.put({{0, 0, 0, 1.0}}, now);
    for (std::size_t i = 0; i < PacketInbox::kMaxWaiting + 5; ++i) {
        inbox.put({{5, static_cast<int32_t>(i), 0, 1.0}}, now);
    }
    inbox.put({{0, 0, 0, 2.0}}, now);
    Batch taken;
    const auto figures = inbox.take(taken);
    EXPECT_EQ(taken.size(), PacketInbox::kMaxWaiting);
    EXPECT_EQ(figures.dropped, 6u);
    EXPECT_EQ(taken.front(), (CommandRecord{0, 0, 0, 2.0}));
}

TEST(PacketInboxTest, RecordsPutFromAnotherThreadAllArrive) {
    PacketInbox inbox;
    constexpr int kPackets = 2000;
    std::thread sender([&] {
        for (int i = 0; i < kPackets; ++i) {
            inbox.put({{5, i, 0, 1.0}}, std::chrono::steady_clock::now());
        }
    });
    std::size_t received = 0;
    Batch taken;
    // Records and figures change under the same lock, so the take that reports 2000 packets also
    // brings the last records. 2000 is below kMaxWaiting, so nothing is dropped however slowly
    // this loop runs.
    for (;;) {
        const auto figures = inbox.take(taken);
        received += taken.size();
        if (figures.packets == kPackets) {
            break;
        }
        std::this_thread::yield();
    }
    sender.join();
    inbox.take(taken);
    EXPECT_EQ(received + taken.size(), static_cast<std::size_t>(kPackets));
}

// The second put finds a record waiting and stays silent; only after a take has emptied the inbox
// does the next one wake again.
TEST(PacketInboxTest, RecordsArrivingInAnEmptyInboxWakeTheWindowOnce) {
    PacketInbox inbox;
    int wakes = 0;
    inbox.setWake([&] { ++wakes; });
    const auto now = std::chrono::steady_clock::now();
    inbox.put({{0, 0, 0, 1.0}}, now);
    inbox.put({{0, 0, 0, 2.0}}, now);
    EXPECT_EQ(wakes, 1);
    Batch taken;
    inbox.take(taken);
    inbox.put({{2, 0, 0, 1.0}}, now);
    EXPECT_EQ(wakes, 2);
}

}  // namespace
