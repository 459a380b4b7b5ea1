// The batch counter is program-wide and never reset, so its first value can only be observed in a
// process of its own: this executable holds this one test alone.
#include <gtest/gtest.h>

#include "controller/engine/input_manager.h"
#include "controller/engine/polling_cycle.h"

namespace gantrix {
namespace {

class OneEvent : public InputDevice {
public:
    int start() override { return 1; }
    int stop() override { return 0; }
    int poll(EventList& events) override {
        if (polls++ < 2)
            events.push_back({2, 0, 57, polls == 1 ? 1.0f : 0.0f});
        return static_cast<int>(events.size());
    }
    std::atomic<int> polls{0};
};

class NullSink : public OutputSink {
public:
    bool open() override { return true; }
    bool close() override { return true; }
    bool send(const Frame&) override { return true; }
};

TEST(BatchCounter, FirstBatchOfTheRunPrintsZeroThenCountsUp) {
    setenv("XDG_STATE_HOME", ::testing::TempDir().c_str(), 1);
    MappingTable table;
    table.insert(InputKey(2, 0, 57), TargetKey(1, 1, 1));
    OneEvent keyboard;
    NullSink first, second;
    Destinations destinations;
    InputManager manager(table, destinations);
    manager.addDevice(keyboard);
    destinations.add(first);
    destinations.add(second);

    ASSERT_EQ(BatchCounter::current(), 0);
    ::testing::internal::CaptureStderr();
    manager.start();
    // Both readings are sent, in one cycle each or, sending on input, the release at the end of
    // the interval after the press; a few hundred polls are long past either.
    while (BatchCounter::current() < 2 && keyboard.polls < 500) std::this_thread::yield();
    manager.stop();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "0\n1\n");
    EXPECT_EQ(BatchCounter::current(), 2);
}

}  // namespace
}  // namespace gantrix
