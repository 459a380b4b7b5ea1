#include "controller/takes/take_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>

#include "controller/takes/take_folder.h"
#include "tools/testing/temp_folder.h"

namespace gantrix {
namespace {

TakeHeader sampleHeader() {
    TakeHeader header;
    header.setting = {"0123456789abcdef", "/shows/my show.gxs"};
    header.scene = {"fedcba9876543210", "/shows/stage.ssf"};
    header.parts = {{1, 2, 3, "Alpha/Head turn"}, {-1, 0, 12, ""}};
    header.parent = "002 Head pass.gxt";
    return header;
}

// Listed and unlisted targets, values repeated and changed (also 0.0 to -0.0, which the wire
// sends differently), times repeated and far apart.
std::vector<TakeFrame> sampleFrames() {
    return {
        {0, {{1, 2, 3, 0.1 + 0.2}, {-1, 0, 12, -12.5}}},
        {10'000, {{1, 2, 3, 1e-300}, {-1, 0, 12, -12.5}, {7, 0, 1, 3.5}}},
        {10'000, {}},
        {20'000, {{-1, 0, 12, 0.0}, {7, 0, 1, 3.5}, {1, 2, 3, 1e-300}}},
        {30'000, {{-1, 0, 12, -0.0}, {1, 2, 3, 1e-300}}},
        {3'600'000'000, {{1, 2, 3, 123456.05}}},
    };
}

std::string sampleText(bool withEnd) {
    std::string text = takeHeaderText(sampleHeader());
    TakeFrameWriter frames(sampleHeader().parts);
    for (const TakeFrame& frame : sampleFrames()) frames.append(text, frame.micros, frame.records);
    if (withEnd)
        text += kTakeEndLine;
    return text;
}

// Everything written reads back the same: header, frame times and every value to the last bit,
// so that playback rounds exactly as the live wire did.
TEST(TakeFileTest, WhatIsWrittenReadsBackExactly) {
    std::string error;
    const auto take = readTakeText(sampleText(true), &error);
    ASSERT_TRUE(take) << error;
    EXPECT_EQ(take->header, sampleHeader());
    EXPECT_FALSE(take->cutShort);
    const std::vector<TakeFrame> expected = sampleFrames();
    ASSERT_EQ(take->frames, expected);
    // == does not tell 0.0 from -0.0
    EXPECT_FALSE(std::signbit(take->frames[3].records[0].value));
    EXPECT_TRUE(std::signbit(take->frames[4].records[0].value));
    EXPECT_EQ(take->lengthMicros(), 3'600'000'000);
}

// The frame lines stay short: listed targets by their number, a repeated value by "=", the time
// after the frame before; a target the header does not list is written in full.
TEST(TakeFileTest, FrameLinesAreWrittenCompactly) {
    const std::string text = sampleText(true);
    const std::string frames = text.substr(text.find("frames\n") + 7);
    EXPECT_EQ(frames,
              "0 0:0.30000000000000004 1:-12.5\n"
              "10000 0:1e-300 1= 7:0:1:3.5\n"
              "0\n"
              "10000 1:0 7:0:1:3.5 0=\n"
              "10000 1:-0 0=\n"
              "3599970000 0:123456.05\n"
              "end\n");
}

// A later version's header lines are skipped; its frames still read.
TEST(TakeFileTest, UnknownHeaderLinesAreSkipped) {
    std::string text = sampleText(true);
    text.insert(text.find("frames\n"), "camera dolly 3\nx\n\n");
    const auto take = readTakeText(text);
    ASSERT_TRUE(take);
    EXPECT_EQ(take->header, sampleHeader());
    EXPECT_EQ(take->frames.size(), 6u);
}

// A recording killed mid-take: no end line, maybe half a line. It reads up to its last whole
// line and says it was cut short.
TEST(TakeFileTest, ATakeWithoutItsEndLineIsCutShortAtItsLastWholeLine) {
    const std::string whole = sampleText(false);
    struct Case {
        std::string text;
        size_t frames;
        bool cutShort;
    };
    const Case cases[] = {
        {whole + "end\n", 6, false},
        {whole, 6, true},
        {whole + "10000 0:0.", 6, true},  // the last line was being written
        {whole + "en", 6, true},
        {whole.substr(0, whole.find("10000 0:1e-300")), 1, true},
        {takeHeaderText(sampleHeader()), 0, true},
        {takeHeaderText(sampleHeader()) + "end\n", 0, false},
        {"gantrix-take 1\nsetting ab /x.gxs\n", 0, true},  // killed inside the header
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto take = readTakeText(c.text, &error);
        ASSERT_TRUE(take) << error;
        EXPECT_EQ(take->frames.size(), c.frames);
        EXPECT_EQ(take->cutShort, c.cutShort);
    }
}

// What is not a take, or is damaged inside, is refused with the line that says so.
TEST(TakeFileTest, MalformedTakesAreRefusedWithTheirLine) {
    const std::string head = "gantrix-take 1\nframes\n";
    const std::string listed = "gantrix-take 1\npart 1:2:3 Head\nframes\n";
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"", "line 1: not a Gantrix take"},
        {"\n", "line 1: not a Gantrix take"},
        {"gantrix-take\n", "line 1: not a Gantrix take"},
        {"gantrix-take x\n", "line 1: not a Gantrix take"},
        {"gantrix-take 0\n", "line 1: not a Gantrix take"},
        {"gantrix-take 1x\n", "line 1: not a Gantrix take"},
        {"gantrix-takes 1\n", "line 1: not a Gantrix take"},
        {"{01:02:03:0.5;}\n", "line 1: not a Gantrix take"},
        {"gantrix-take 2\nframes\nend\n", "line 1: a take of a newer version (2)"},
        {"gantrix-take 1\npart 1:2 Head\n", "line 2: a part that does not read"},
        {"gantrix-take 1\npart 1:2:3Head\n", "line 2: a part that does not read"},
        {head + "x\n", "line 3: a frame that does not read"},
        {head + "-10\n", "line 3: a frame earlier than the one before it"},
        {head + "10 \n", "line 3: a frame that does not read"},
        {head + "10  1:2:3:4\n", "line 3: a frame that does not read"},
        {head + "10 1:2:3\n", "line 3: a frame that does not read"},
        {head + "10 1:2:3:\n", "line 3: a frame that does not read"},
        {head + "10 1:2:3:4x\n", "line 3: a frame that does not read"},
        {head + "10 1:2:99999999999:4\n", "line 3: a frame that does not read"},
        {head + "10 1:2:3:4 \n", "line 3: a frame that does not read"},
        {head + "99999999999999999999 1:2:3:4\n", "line 3: a frame that does not read"},
        {head + "9223372036854775807\n1\n", "line 4: a frame that does not read"},
        {head + "10 0:4\n", "line 3: a frame that does not read"},    // no parts listed
        {listed + "10 1:4\n", "line 4: a frame that does not read"},  // one part listed
        {listed + "10 0=\n", "line 4: a frame that does not read"},   // no value before
        {listed + "10 0=5\n", "line 4: a frame that does not read"},
        {listed + "10 0:1:4\n", "line 4: a frame that does not read"},
        {listed + "10 0:4:\n", "line 4: a frame that does not read"},
        {listed + "10 0:1:2:3:4\n", "line 4: a frame that does not read"},
        {listed + "10 -1:4\n", "line 4: a frame that does not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(readTakeText(c.text, &error));
        EXPECT_EQ(error, c.error);
    }
}

// Fuzzer-style: cuts and flipped bytes of a good take never crash the reader, and whatever it
// accepts keeps its frames in time order.
TEST(TakeFileTest, DamagedTakesNeverBreakTheReader) {
    const std::string good = sampleText(true);
    std::mt19937 random(29);
    for (int round = 0; round < 3000; ++round) {
        std::string text = good.substr(0, random() % (good.size() + 1));
        for (int flips = static_cast<int>(random() % 4); flips > 0 && !text.empty(); --flips)
            text[random() % text.size()] = static_cast<char>(random() % 256);
        const auto take = readTakeText(text);
        if (!take)
            continue;
        for (size_t i = 1; i < take->frames.size(); ++i)
            ASSERT_LE(take->frames[i - 1].micros, take->frames[i].micros) << text;
    }
}

TEST(TakeFileTest, TheFileHashFollowsTheBytes) {
    test_services::TempFolder temp("takefile");
    const std::string path = temp.path() + "/show.gxs";
    std::ofstream(path) << "<gxs/>";
    const std::string first = takeFileHash(path);
    EXPECT_EQ(first.size(), 16u);
    EXPECT_EQ(takeFileHash(path), first);
    std::ofstream(path) << "<gxs />";
    EXPECT_NE(takeFileHash(path), first);
    EXPECT_EQ(takeFileHash(temp.path() + "/none.gxs"), "");
}

// Takes are numbered in their folder; the next one goes one past the highest, whatever else
// lies there.
TEST(TakeFolderTest, TakesAreListedAndNumberedInTheirFolder) {
    test_services::TempFolder temp("takefolder");
    const std::string folder = takesFolderOf(temp.path() + "/show.gxs");
    EXPECT_EQ(folder, temp.path() + "/takes");
    EXPECT_EQ(nextTakePath(folder, "First"), folder + "/001 First.gxt");
    std::filesystem::create_directories(folder + "/.trash");
    for (const char* file : {"002 Head pass.gxt", "010.gxt", "003 Jaw pass.gxt", "notes.txt",
                             "4x.gxt", "007 Old.gxt.bak", ".trash/050 Gone.gxt"})
        std::ofstream(folder + "/" + file) << "";
    const std::vector<TakeEntry> takes = listTakes(folder);
    ASSERT_EQ(takes.size(), 3u);
    EXPECT_EQ(takes[0].number, 2);
    EXPECT_EQ(takes[0].name, "Head pass");
    EXPECT_EQ(takes[1].name, "Jaw pass");
    EXPECT_EQ(takes[2].number, 10);
    EXPECT_EQ(takes[2].name, "");
    EXPECT_EQ(nextTakePath(folder, "Eyes/brows"), folder + "/011 Eyes_brows.gxt");
}

}  // namespace
}  // namespace gantrix
