// The polling thread's pacing: woken by input, it sends a change at once when the minimum
// interval has passed since the previous datagram, else at the interval's end with every change
// that came meanwhile; polled devices are polled every millisecond; with a fixed cycle the frames
// stay on the 10 ms grid. Every session here runs on a time the test moves.

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

#include "controller/engine/destinations.h"
#include "controller/engine/input_manager.h"
#include "controller/engine/output_sink.h"
#include "controller/engine/polling_cycle.h"
#include "controller/engine/send_pacing.h"
#include "controller/engine/testing/stepped_cycle_time.h"

namespace gantrix {
namespace {

using namespace std::chrono_literals;

constexpr int64_t kStart = 7'000'000'000;
constexpr int64_t kMs = 1'000'000;

// A device whose readings a test gives it. A waking one wakes the polling thread as a device's
// own reception thread would; a polled one waits for its next poll.
class GivenDevice : public InputDevice {
public:
    explicit GivenDevice(bool wakes) : wakes_(wakes) {}
    int start() override { return 0; }
    int stop() override { return 0; }
    bool wakeOnInput(InputWakeup* wakeup) override {
        wakeup_.use(wakes_ ? wakeup : nullptr);
        return wakes_;
    }
    int poll(EventList& events) override {
        ++polls;
        std::lock_guard lock(guard_);
        events.insert(events.end(), given_.begin(), given_.end());
        given_.clear();
        return static_cast<int>(events.size());
    }
    void give(std::vector<InputEvent> readings) {
        {
            std::lock_guard lock(guard_);
            given_.insert(given_.end(), readings.begin(), readings.end());
        }
        wakeup_.wake();
    }
    std::atomic<int> polls{0};

private:
    bool wakes_;
    WakeupLink wakeup_;
    std::mutex guard_;
    std::vector<InputEvent> given_;
};

class FrameSink : public OutputSink {
public:
    bool open() override { return true; }
    bool close() override { return true; }
    bool send(const Frame& frame) override {
        std::lock_guard lock(guard_);
        frames_.push_back(frame);
        return true;
    }
    std::vector<Frame> frames() const {
        std::lock_guard lock(guard_);
        return frames_;
    }

private:
    mutable std::mutex guard_;
    std::vector<Frame> frames_;
};

// Control `channel` of a MIDI-like device (type 0), linked to part (1, 0, channel).
InputEvent reading(int16_t channel, float value) {
    return InputEvent{0, 0, channel, value};
}
CommandRecord record(int16_t channel, double value) {
    return CommandRecord{1, 0, channel, value};
}

class SendOnInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int16_t channel = 1; channel <= 4; ++channel)
            table.insert(InputKey(0, 0, channel), TargetKey(1, 0, channel));
        destinations.add(sink);
    }
    void TearDown() override {
        time.release();
        manager.stop();
    }

    // Starts a session with `device` and returns once its thread waits.
    void startWith(InputDevice& device, SendPacing pacing = {}) {
        manager.addDevice(device);
        manager.usePacing(pacing);
        manager.start();
        ASSERT_NE(time.awaitWaiting(), -1);
    }
    void advance(std::chrono::nanoseconds by) {
        time.advance(by);
        ASSERT_NE(time.awaitWaiting(), -1);
    }
    void give(GivenDevice& device, std::vector<InputEvent> readings) {
        device.give(std::move(readings));
        ASSERT_NE(time.awaitWaiting(), -1);
    }

    testing::SteppedCycleTime time{kStart};
    MappingTable table;
    Destinations destinations;
    FrameSink sink;
    // Before the manager, so they outlive its session.
    GivenDevice keys{true};       // wakes the polling thread, as MIDI or the keyboard
    GivenDevice joystick{false};  // polled, as an SDL joystick
    InputManager manager{table, destinations, time};
};

// After a quiet stretch a change leaves the moment it arrives, off any 10 ms grid, and the frame
// carries that moment.
TEST_F(SendOnInputTest, AChangeAfterAQuietStretchIsSentAtOnceWithTheTimeItLeft) {
    startWith(keys);
    give(keys, {reading(1, 100)});
    advance(53ms);  // more than the interval, and no multiple of the old 10 ms cycle
    give(keys, {reading(1, 0)});

    const std::vector<Frame> frames = sink.frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].scheduledAt, kStart);
    EXPECT_EQ(frames[0].sessionTime, 0);
    EXPECT_EQ(frames[0].records, (Batch{record(1, 100)}));
    EXPECT_EQ(frames[1].scheduledAt, kStart + 53 * kMs);
    EXPECT_EQ(frames[1].sessionTime, 53 * kMs);
    EXPECT_EQ(frames[1].records, (Batch{record(1, 0)}));
}

// Changes within the interval after a datagram wait for its end and leave together in one
// frame: a fader's run gives way to its latest value, a button pressed and released sends both.
TEST_F(SendOnInputTest, ChangesWithinTheIntervalLeaveTogetherAtItsEnd) {
    GivenDevice& midi = keys;
    startWith(midi);
    give(midi, {reading(1, 10)});  // sent at once: the interval starts
    advance(2ms);
    give(midi, {reading(2, -50)});  // the fader starts moving
    advance(1ms);
    give(midi, {reading(3, 100)});  // a button pressed...
    give(midi, {reading(2, -40)});
    advance(3ms);
    give(midi, {reading(3, 0)});  // ...and released
    give(midi, {reading(2, -30)});
    EXPECT_EQ(sink.frames().size(), 1u);  // all of it waits
    EXPECT_EQ(time.awaitWaiting(), kStart + 10 * kMs);

    advance(4ms);  // the interval's end
    const std::vector<Frame> frames = sink.frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].scheduledAt, kStart + 10 * kMs);
    EXPECT_EQ(frames[1].records,
              (Batch{record(2, -50), record(3, 100), record(3, 0), record(2, -30)}));
}

// However fast the readings come, the datagrams keep the minimum interval: at the default 100
// a second, at 250 and at the highest rate, 1,000 (every poll then sends).
TEST_F(SendOnInputTest, DatagramsNeverComeFasterThanTheMaximumRate) {
    GivenDevice midi(true);
    // One reading every millisecond for 100 ms, rising so none is folded.
    struct Case {
        int maxRate;
        int64_t intervalMs;
    };
    for (const Case& c : {Case{100, 10}, Case{250, 4}, Case{1000, 1}}) {
        SCOPED_TRACE(c.maxRate);
        InputManager paced(table, destinations, time);
        FrameSink frames;
        destinations.add(frames);
        paced.addDevice(midi);
        paced.usePacing(SendPacing{false, c.maxRate});
        paced.start();
        ASSERT_NE(time.awaitWaiting(), -1);
        const int64_t started = time.now();
        for (int ms = 0; ms <= 100; ++ms) {
            give(midi, {reading(1, static_cast<float>(ms))});
            advance(1ms);
        }
        paced.stop();
        destinations.remove(frames);

        const std::vector<Frame> sent = frames.frames();
        ASSERT_EQ(static_cast<int64_t>(sent.size()), 100 / c.intervalMs + 1);
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].scheduledAt - started, static_cast<int64_t>(i) * c.intervalMs * kMs);
            // Each frame ends with the latest reading it could have. Where readings wait, the
            // interval's end sends the one given just before it; at 1,000 a second none waits:
            // each leaves as it is given.
            const int64_t due = static_cast<int64_t>(i) * c.intervalMs;
            const int64_t latest = i == 0 || c.intervalMs == 1 ? due : due - 1;
            EXPECT_EQ(sent[i].records.back().value, static_cast<double>(latest));
        }
    }
}

// A device that cannot wake the thread (SDL's joysticks) is polled every millisecond; one that
// wakes it is polled only when it does and after the idle period, also beside a polled one, so
// the thread never spins and a keyboard's poll (a log line each) keeps its rate.
TEST_F(SendOnInputTest, OnlyDevicesThatCannotWakeThePollingThreadArePolledEveryMillisecond) {
    struct Case {
        const char* what;
        bool polledOne, wakingOne;
        int polled, waking;  // polls in 100 ms
    };
    for (const Case& c :
         {Case{"polled device", true, false, 100, 0}, Case{"waking device", false, true, 0, 10},
          Case{"both", true, true, 100, 10}}) {
        SCOPED_TRACE(c.what);
        GivenDevice polledDevice(false);
        GivenDevice wakingDevice(true);
        InputManager manager(table, destinations, time);
        if (c.polledOne)
            manager.addDevice(polledDevice);
        if (c.wakingOne)
            manager.addDevice(wakingDevice);
        manager.start();
        ASSERT_NE(time.awaitWaiting(), -1);
        const int polledBefore = polledDevice.polls;
        const int wakingBefore = wakingDevice.polls;
        for (int ms = 0; ms < 100; ++ms) advance(1ms);
        const int polled = polledDevice.polls - polledBefore;
        const int waking = wakingDevice.polls - wakingBefore;
        manager.stop();
        EXPECT_EQ(polled, c.polled);
        EXPECT_EQ(waking, c.waking);
    }
}

// A polled device's change leaves with its poll, within a millisecond.
TEST_F(SendOnInputTest, APolledDevicesChangeLeavesWithItsNextPoll) {
    startWith(joystick);
    advance(30ms);
    joystick.give({reading(1, 25)});  // cannot wake: seen at the next poll
    EXPECT_EQ(sink.frames().size(), 0u);
    advance(1ms);
    const std::vector<Frame> frames = sink.frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].scheduledAt, kStart + 31 * kMs);
}

// A take's stand-in: a record for part (2, 2, 2) at each given time, asked for by its time.
class TimedSource : public FrameSource {
public:
    explicit TimedSource(std::vector<int64_t> due) : due_(std::move(due)) {}
    void addRecords(Frame& frame) override {
        for (; next_ < due_.size() && due_[next_] <= frame.scheduledAt; ++next_)
            frame.records.push_back(CommandRecord{2, 2, 2, static_cast<double>(next_)});
    }
    std::optional<int64_t> nextDueAt() const override {
        return next_ < due_.size() ? std::optional<int64_t>(due_[next_]) : std::nullopt;
    }

private:
    std::vector<int64_t> due_;
    size_t next_ = 0;  // polling thread
};

// Without input, the thread wakes for each of a source's records at its time; one due within
// the interval after a datagram waits for the interval's end.
TEST_F(SendOnInputTest, AFrameSourceIsSentAtItsOwnTimesWithinTheInterval) {
    TimedSource source({kStart + 3 * kMs, kStart + 17 * kMs, kStart + 19 * kMs, kStart + 45 * kMs});
    manager.addDevice(keys);
    manager.addSource(source);
    manager.start();
    std::vector<int64_t> waits;
    for (int step = 0; step < 6; ++step) {
        const int64_t deadline = time.awaitWaiting();
        ASSERT_NE(deadline, -1);
        waits.push_back((deadline - kStart) / kMs);
        time.advance(std::chrono::nanoseconds(deadline - time.now()));
    }
    ASSERT_NE(time.awaitWaiting(), -1);
    manager.stop();
    manager.removeSource(source);

    // 13 and 37: the idle period's wakes.
    EXPECT_EQ(waits, (std::vector<int64_t>{3, 13, 17, 27, 37, 45}));
    const std::vector<Frame> frames = sink.frames();
    std::vector<int64_t> times;
    std::vector<double> played;
    for (const Frame& frame : frames) {
        times.push_back(frame.sessionTime / kMs);
        for (const CommandRecord& each : frame.records) played.push_back(each.value);
    }
    EXPECT_EQ(times, (std::vector<int64_t>{3, 17, 27, 45}));
    EXPECT_EQ(played, (std::vector<double>{0, 1, 2, 3}));
}

// A stall leaves a take behind: its late frames leave back to back, one recorded frame each at
// its own slot, as they would have on time; merged into one datagram they would not replay as
// recorded.
TEST_F(SendOnInputTest, ALateFrameSourceCatchesUpOneFrameADatagram) {
    TimedSource source({kStart, kStart + 10 * kMs, kStart + 20 * kMs, kStart + 30 * kMs,
                        kStart + 40 * kMs, kStart + 50 * kMs});
    manager.addDevice(keys);
    manager.addSource(source);
    manager.start();
    ASSERT_NE(time.awaitWaiting(), -1);
    advance(55ms);
    manager.stop();
    manager.removeSource(source);

    std::vector<int64_t> times;
    for (const Frame& frame : sink.frames()) {
        times.push_back(frame.sessionTime / kMs);
        EXPECT_EQ(frame.records.size(), 1u) << "at " << frame.sessionTime / kMs << " ms";
    }
    EXPECT_EQ(times, (std::vector<int64_t>{0, 10, 20, 30, 40, 50}));
}

// With a fixed cycle, input does not hurry the thread: every frame is on the 10 ms grid.
TEST_F(SendOnInputTest, AFixedCycleKeepsEveryFrameOnTheTenMillisecondGrid) {
    startWith(keys, SendPacing{true, SendPacing::kDefaultMaxRate});
    for (const auto step : {3ms, 4ms, 9ms, 1ms, 14ms}) {
        advance(step);
        keys.give({reading(1, static_cast<float>(step.count()))});
    }
    advance(10ms);
    // Readings at 3, 7, 16, 17 and 31 ms: the cycles of 10, 20 and 40 ms send them.
    const std::vector<Frame> frames = sink.frames();
    std::vector<int64_t> times;
    for (const Frame& frame : frames) {
        times.push_back(frame.sessionTime / kMs);
        EXPECT_EQ(frame.scheduledAt - frame.sessionTime, kStart);
    }
    EXPECT_EQ(times, (std::vector<int64_t>{10, 20, 40}));
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].records, (Batch{record(1, 3), record(1, 4)}));
}

TEST(MergeReadingsTest, KeepsTurnsAndTheLatestOfEachControl) {
    struct Case {
        const char* what;
        std::vector<std::vector<float>> polls;  // control 1's readings, one list per poll
        std::vector<float> waiting;
    };
    const Case cases[] = {
        {"a run gives way to its latest", {{10}, {20}, {30}, {40}}, {10, 40}},
        {"a press and a release both stay", {{100}, {0}}, {100, 0}},
        {"every turn stays", {{100}, {0}, {100}, {0}}, {100, 0, 100, 0}},
        {"a run down, then up", {{50}, {40}, {30}, {60}}, {50, 30, 60}},
        {"a repeated value goes on the run", {{5}, {6}, {6}}, {5, 6}},
        {"the same reading twice is one", {{50}, {50}}, {50}},
        {"a release read again stays one release", {{100}, {0}, {0}}, {100, 0}},
        {"one poll's readings all stay", {{1, 2, 3}}, {1, 2, 3}},
        {"a later poll folds into an earlier one's last", {{1, 2}, {3}}, {1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventList waiting;
        for (const auto& poll : c.polls) {
            EventList polled;
            for (float value : poll) polled.push_back(InputEvent{0, 0, 1, value});
            polled.push_back(InputEvent{0, 0, 2, 7});  // another control each time: left alone
            mergeReadings(waiting, polled);
        }
        std::vector<float> ones;
        int others = 0;
        for (const InputEvent& event : waiting) {
            if (event.channel == 1)
                ones.push_back(event.value);
            else
                ++others;
        }
        EXPECT_EQ(ones, c.waiting);
        // Control 2 repeats 7 in every poll: it is sent once.
        EXPECT_EQ(others, 1);
    }
}

TEST(MergeReadingsTest, TellsControlsOfOneChannelApart) {
    EventList waiting;
    InputEvent note{0, 0, 1, 50};
    note.control = 0x160;
    InputEvent change{0, 0, 1, 60};
    change.control = 0x101;
    for (float value : {50.0f, 40.0f, 30.0f}) {
        note.value = value;
        change.value = value;
        mergeReadings(waiting, {note, change});
    }
    ASSERT_EQ(waiting.size(), 4u);
    EXPECT_EQ(waiting[2].control, 0x160);
    EXPECT_EQ(waiting[2].value, 30.0f);
    EXPECT_EQ(waiting[3].control, 0x101);
}

TEST(SendPacingTest, WakesForTheIntervalsEndTheIdlePeriodOrThePolledDevices) {
    struct Case {
        const char* what;
        int64_t now;
        std::optional<int64_t> lastSent;
        bool waiting, polled;
        int64_t lastPoll, wake;
        bool may;
    };
    const Case cases[] = {
        {"idle", 100 * kMs, std::nullopt, false, false, 0, 110 * kMs, true},
        {"idle, polled", 100 * kMs, std::nullopt, false, true, 100 * kMs, 101 * kMs, true},
        {"a change within the interval", 104 * kMs, 100 * kMs, true, false, 0, 110 * kMs, false},
        {"within it, polled", 104 * kMs, 100 * kMs, true, true, 104 * kMs, 105 * kMs, false},
        {"the interval just ended", 110 * kMs, 100 * kMs, true, false, 0, 110 * kMs, true},
        {"long after", 500 * kMs, 100 * kMs, false, false, 0, 510 * kMs, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PacingPoint point{c.now, c.lastSent, 10 * kMs};
        EXPECT_EQ(maySend(point), c.may);
        EXPECT_EQ(nextWake(point, c.waiting, c.polled, c.lastPoll), c.wake);
    }
}

TEST(SendPacingTest, WakesForAFrameSourceWhenItsRecordsMayLeave) {
    struct Case {
        const char* what;
        int64_t now;
        std::optional<int64_t> lastSent;
        std::optional<int64_t> due;
        int64_t wake;
    };
    const Case cases[] = {
        {"nothing scheduled", 100 * kMs, 95 * kMs, std::nullopt, 110 * kMs},
        {"due before the idle period ends", 100 * kMs, 90 * kMs, 103 * kMs, 103 * kMs},
        {"due after it: the idle wake comes first", 100 * kMs, 90 * kMs, 130 * kMs, 110 * kMs},
        {"due within the interval: at its end", 100 * kMs, 96 * kMs, 101 * kMs, 106 * kMs},
        {"still due after being asked: one interval on", 100 * kMs, 90 * kMs, 99 * kMs, 110 * kMs},
        {"still due, interval shorter than the idle period", 100 * kMs, 98 * kMs, 0, 108 * kMs},
        {"due before the first datagram", 100 * kMs, std::nullopt, 104 * kMs, 104 * kMs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PacingPoint point{c.now, c.lastSent, 10 * kMs};
        EXPECT_EQ(nextWake(point, false, false, 0, c.due), c.wake);
    }
    // A datagram just left and the source is still due: catching up, at once when the next slot
    // has come, else at the slot.
    EXPECT_EQ(nextWake(PacingPoint{100 * kMs, 60 * kMs, 10 * kMs}, false, false, 0, 65 * kMs, true),
              100 * kMs);
    EXPECT_EQ(nextWake(PacingPoint{100 * kMs, 95 * kMs, 10 * kMs}, false, false, 0, 98 * kMs, true),
              105 * kMs);
}

// The time a datagram stands for: now, unless only a source that fell behind has something.
TEST(SendPacingTest, ALateSourcesDatagramStandsForItsSlot) {
    struct Case {
        const char* what;
        bool changeWaiting;
        std::optional<int64_t> lastSent;
        std::optional<int64_t> due;
        int64_t slot;
    };
    const Case cases[] = {
        {"nothing from a source", false, 90 * kMs, std::nullopt, 100 * kMs},
        {"a source on time", false, 90 * kMs, 100 * kMs, 100 * kMs},
        {"a source behind: its own time", false, 40 * kMs, 60 * kMs, 60 * kMs},
        {"behind, due within the interval: the interval's end", false, 40 * kMs, 45 * kMs,
         50 * kMs},
        {"a live change goes with now", true, 40 * kMs, 60 * kMs, 100 * kMs},
        {"the first datagram", false, std::nullopt, 60 * kMs, 100 * kMs},
        {"a source not started yet", false, 40 * kMs, std::numeric_limits<int64_t>::min(),
         100 * kMs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(frameSlot(PacingPoint{100 * kMs, c.lastSent, 10 * kMs}, c.changeWaiting, c.due),
                  c.slot);
    }
}

TEST(SendPacingTest, ReadsAMaximumRateFromOneToOneThousand) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"100", 100},           {"1", 1},
        {"1000", 1000},         {"0", std::nullopt},
        {"1001", std::nullopt}, {"-5", std::nullopt},
        {"", std::nullopt},     {"50hz", std::nullopt},
        {" 50", std::nullopt},  {"2.5", std::nullopt},
    };
    for (const auto& [text, rate] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parseMaxRate(text), rate);
    }
    EXPECT_EQ(SendPacing{}.minInterval(), 10ms);
    EXPECT_EQ((SendPacing{false, 1000}.minInterval()), 1ms);
}

}  // namespace
}  // namespace gantrix
