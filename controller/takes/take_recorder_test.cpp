#include "controller/takes/take_recorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tools/testing/temp_folder.h"

namespace gantrix {
namespace {

using namespace std::chrono_literals;

Frame frameAt(int64_t sessionMs, Batch records) {
    Frame frame;
    frame.scheduledAt = 5'000'000'000 + sessionMs * 1'000'000;
    frame.sessionTime = sessionMs * 1'000'000;
    frame.records = std::move(records);
    return frame;
}

class TakeRecorderTest : public ::testing::Test {
protected:
    test_services::TempFolder temp{"recorder"};
    std::string path = temp.path() + "/001 Test.gxt";
    TakeHeader header{1, {"h1", "/show.gxs"}, {"h2", "/stage.ssf"}, {{1, 2, 3, "A/Jaw"}}, ""};
};

// The recorded take holds each frame's own time (from the session's start) and its records at
// full precision, then the end line.
TEST_F(TakeRecorderTest, EachFrameIsRecordedAtItsTimeWithFullPrecision) {
    TakeRecorder recorder;
    ASSERT_TRUE(recorder.begin(path, header));
    recorder.open();
    // The second frame is late: its time is still its own.
    recorder.send(frameAt(20, {{1, 2, 3, 0.123456789}, {1, 2, 4, -7.25}}));
    recorder.send(frameAt(30, {{1, 2, 3, 0.2}}));
    recorder.send(frameAt(1000, {{1, 2, 4, 99.95}}));
    recorder.close();
    ASSERT_TRUE(recorder.finish());
    std::string error;
    const auto take = readTakeFile(path, &error);
    ASSERT_TRUE(take) << error;
    EXPECT_EQ(take->header, header);
    EXPECT_FALSE(take->cutShort);
    const std::vector<TakeFrame> expected{
        {20'000, {{1, 2, 3, 0.123456789}, {1, 2, 4, -7.25}}},
        {30'000, {{1, 2, 3, 0.2}}},
        {1'000'000, {{1, 2, 4, 99.95}}},
    };
    EXPECT_EQ(take->frames, expected);
    EXPECT_EQ(recorder.framesRecorded(), 3u);
}

// Opened with its session, a take keeps the session's silent start; joined to a session that
// runs already, it starts at its first frame, not at the session's 93 s. A join does not carry
// over to the next session the recorder is opened with.
TEST_F(TakeRecorderTest, ATakeStartsWithItsSessionOrAtItsFirstFrameWhenItJoins) {
    struct Case {
        const char* name;
        std::vector<bool> joins;  // one session each: joined (true) or opened with it
        std::vector<int64_t> expected;
    };
    const Case cases[] = {
        {"opened", {false}, {50'000, 60'000}},
        {"joined", {true}, {0, 10'000}},
        {"joined, then opened", {true, false}, {0, 10'000, 50'000, 60'000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path);
        TakeRecorder recorder;
        ASSERT_TRUE(recorder.begin(path, header));
        for (const bool joins : c.joins) {
            joins ? recorder.join() : recorder.open();
            const int64_t firstMs = joins ? 93'000 : 50;
            recorder.send(frameAt(firstMs, {{1, 2, 3, 1.0}}));
            recorder.send(frameAt(firstMs + 10, {{1, 2, 3, 2.0}}));
            recorder.close();
        }
        ASSERT_TRUE(recorder.finish());
        const auto take = readTakeFile(path);
        ASSERT_TRUE(take);
        std::vector<int64_t> times;
        for (const TakeFrame& frame : take->frames) times.push_back(frame.micros);
        EXPECT_EQ(times, c.expected);
    }
}

TEST_F(TakeRecorderTest, AnExistingFileIsNeverReplaced) {
    std::ofstream(path) << "a take of yesterday";
    TakeRecorder recorder;
    std::string error;
    EXPECT_FALSE(recorder.begin(path, header, &error));
    EXPECT_EQ(error, "exists already");
    EXPECT_EQ(test_services::readFile(path), "a take of yesterday");
    EXPECT_FALSE(recorder.begin(temp.path() + "/no/such/folder.gxt", header, &error));
    EXPECT_EQ(error, "No such file or directory");
}

// While recording, the file already holds the frames handed over a moment ago: a process killed
// now leaves a take that reads (cut short) up to there.
TEST_F(TakeRecorderTest, TheFileFollowsTheRecordingWhileItRuns) {
    TakeRecorder recorder;
    ASSERT_TRUE(recorder.begin(path, header));
    recorder.open();
    for (int cycle = 0; cycle < 5; ++cycle)
        recorder.send(frameAt(cycle * 10, {{1, 2, 3, 1.0 * cycle}}));
    std::optional<Take> take;
    for (int wait = 0; wait < 200; ++wait) {
        take = readTakeFile(path);
        if (take && take->frames.size() == 5)
            break;
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(take);
    EXPECT_TRUE(take->cutShort);
    ASSERT_EQ(take->frames.size(), 5u);
    EXPECT_EQ(take->frames[4].micros, 40'000);
    recorder.finish();
    EXPECT_FALSE(readTakeFile(path)->cutShort);
}

// A ring too small for what arrives drops whole frames and counts them; the frames it took are
// in the file, in order, also after the ring wrapped many times.
TEST_F(TakeRecorderTest, AFullRingDropsWholeFramesAndKeepsTheRestInOrder) {
    TakeRecorder recorder(200);  // room for one frame of five records, or five of one
    ASSERT_TRUE(recorder.begin(path, header));
    recorder.open();
    std::vector<TakeFrame> taken;
    const auto send = [&](int cycle, Batch records) {
        if (recorder.send(frameAt(cycle, records)))
            taken.push_back({cycle * 1000LL, records});
    };
    const Batch five(5, CommandRecord{1, 2, 3, 0.5});
    for (int cycle = 0; cycle < 10; ++cycle) send(cycle, five);
    EXPECT_GE(recorder.droppedFrames(), 1u);
    EXPECT_EQ(recorder.framesRecorded() + recorder.droppedFrames(), 10u);
    for (int cycle = 10; cycle < 210; ++cycle) {
        send(cycle, {{1, 2, 3, 1.0 * cycle}});
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(recorder.framesRecorded(), taken.size());
    ASSERT_TRUE(recorder.finish());
    const auto take = readTakeFile(path);
    ASSERT_TRUE(take);
    EXPECT_GT(taken.size() * 40, 5 * 200u);  // the ring went round several times
    EXPECT_EQ(take->frames, taken);
}

// A frame that would wrap round the ring's end needs the room it skips there as well: the writer
// has not yet taken what lies before the end, and writing over the ring's start must not reach it.
TEST_F(TakeRecorderTest, AFrameNeverOverwritesOneTheWriterHasNotTaken) {
    TakeRecorder recorder(200);
    ASSERT_TRUE(recorder.begin(path, header));
    recorder.open();
    const Batch one{{1, 2, 3, 1.0}};  // 40 bytes in the ring
    for (int cycle = 0; cycle < 3; ++cycle) ASSERT_TRUE(recorder.send(frameAt(cycle, one)));
    for (int wait = 0; wait < 500; ++wait) {  // the writer takes them: the ring is empty again
        const auto take = readTakeFile(path);
        if (take && take->frames.size() == 3)
            break;
        std::this_thread::sleep_for(10ms);
    }
    recorder.holdForTests(true);
    const Batch waiting{{1, 2, 4, 4.0}};
    ASSERT_TRUE(recorder.send(frameAt(3, waiting)));  // bytes 120 to 160, not yet taken
    // 136 bytes: from the ring's start up to past 120, after skipping 40 at its end.
    EXPECT_FALSE(recorder.send(frameAt(4, Batch(5, CommandRecord{9, 9, 9, 9.0}))));
    recorder.holdForTests(false);
    ASSERT_TRUE(recorder.finish());
    const auto take = readTakeFile(path);
    ASSERT_TRUE(take);
    ASSERT_EQ(take->frames.size(), 4u);
    EXPECT_EQ(take->frames[3], (TakeFrame{3000, waiting}));
}

}  // namespace
}  // namespace gantrix
