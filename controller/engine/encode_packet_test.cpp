/*
 * Pins down the wire text of batches: record format, rounding, splitting at the body limit and the
 * texts the decoder refuses. Small batches go through encodeWhole(), which also expects a single
 * packet, while the splitting tests count or decode the packets from forEachPacket() themselves.
 */
#include "controller/engine/encode_packet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "controller/engine/decode_packet.h"

namespace gantrix {
namespace {

std::string encodeWhole(const Batch& batch) {
    std::string text;
    int packets = 0;
    forEachPacket(batch, [&](std::string_view packet) {
        // The view points into a buffer that lasts for one pass of forEachPacket()'s loop, so the
        // text is copied.
        text = packet;
        ++packets;
    });
    EXPECT_EQ(packets, 1);
    return text;
}

TEST(EncodePacket, WritesRecordTextsBetweenBraces) {
    // The width of two is a minimum that includes the sign: 7 becomes "07", -1 stays "-1" and 123
    // is not cut. 0.05 gives "0.1" because its nearest double lies slightly above the tie.
    const struct {
        Batch batch;
        const char* text;
    } cases[] = {
        {{{1, 2, 3, 100.0}, {1, 2, 4, -50.0}}, "{01:02:03:100.0;01:02:04:-50.0;}"},
        {{}, "{}"},
        {{{0, 0, 0, 0.0}}, "{00:00:00:0.0;}"},
        {{{-1, 12, 123, -100.0}}, "{-1:12:123:-100.0;}"},
        {{{7, -5, 32767, -0.04}},
         "{07:-5:32767:-0.0;}"},  // "%.1f" keeps the sign of a tiny negative
        {{{-32768, 10, 9, 0.05}}, "{-32768:10:09:0.1;}"},
        {{{2, 0, 1, 1.0}}, "{02:00:01:1.0;}"},
    };
    for (const auto& c : cases) EXPECT_EQ(encodeWhole(c.batch), c.text);
}

TEST(EncodePacket, OneRecordGivesOneSemicolonJustBeforeTheBrace) {
    const std::string text = encodeWhole({{4, 5, 6, 33.3}});
    EXPECT_EQ(std::count(text.begin(), text.end(), ';'), 1);
    EXPECT_EQ(text.substr(text.size() - 2), ";}");
}

// The record text must round exactly as "%.1f" does, whatever the value.
TEST(EncodePacket, ValueMatchesPrintfRoundingForManyValues) {
    // The fixed seed makes a failure repeatable.
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> reading(-100.0f, 100.0f);
    for (int i = 0; i < 20000; ++i) {
        const double value = static_cast<double>(reading(random));
        char expected[64];
        std::snprintf(expected, sizeof expected, "%02d:%02d:%02d:%.1f;", 3, 14, -2, value);
        ASSERT_EQ(recordText({3, 14, -2, value}), expected) << value;
    }
    // Values at or near a rounding tie, then very large ones: 0.25 is an exact tie in binary,
    // whereas the double for 0.35 lies just below one.
    for (double value : {0.25, 0.35, -0.05, 99.95, -99.95, 1e30, -3.4e38}) {
        char expected[128];
        std::snprintf(expected, sizeof expected, "%02d:%02d:%02d:%.1f;", 0, 0, 0, value);
        EXPECT_EQ(recordText({0, 0, 0, value}), expected) << value;
    }
}

// A batch too large for one 767-character body is split at record boundaries; nothing is lost.
TEST(EncodePacket, SplitsOversizedBatchIntoWholePackets) {
    Batch batch;
    // Whole-number values lose nothing in the one-decimal text, so the decoded batch can be
    // compared for equality.
    for (int i = 0; i < 120; ++i) batch.push_back({1, i, i % 40, -100.0 + i});
    std::vector<std::string> packets;
    forEachPacket(batch, [&](std::string_view p) { packets.emplace_back(p); });

    ASSERT_GT(packets.size(), 1u);
    Batch decoded;
    for (const std::string& packet : packets) {
        EXPECT_LE(packet.size(), kMaxPacketText);
        const auto records = decodePacket(packet);
        ASSERT_TRUE(records.has_value()) << packet;
        ASSERT_FALSE(records->empty());
        decoded.insert(decoded.end(), records->begin(), records->end());
    }
    EXPECT_EQ(decoded, batch);
    // Every packet but the last is full: the next record would not have fitted.
    for (size_t i = 0; i + 1 < packets.size(); ++i) {
        // The loop above asserted that each packet decodes to at least one record, which front()
        // needs.
        const auto next = decodePacket(packets[i + 1])->front();
        // Subtracting 2 takes off the braces, leaving the body length that the limit applies to.
        EXPECT_GT(packets[i].size() - 2 + recordText(next).size(), kMaxPacketBody);
    }
}

TEST(EncodePacket, BatchFillingTheBodyExactlyStaysOnePacket) {
    // "01:02:03:4.0;" is 13 characters; 59 of them make 767.
    Batch batch(59, CommandRecord{1, 2, 3, 4.0});
    int packets = 0;
    size_t length = 0;
    forEachPacket(batch, [&](std::string_view p) {
        ++packets;
        length = p.size();
    });
    EXPECT_EQ(packets, 1);
    EXPECT_EQ(length, kMaxPacketText);
    // A sixtieth record would need 767 + 13 = 780 characters, so it moves to a second packet.
    batch.push_back({1, 2, 3, 4.0});
    packets = 0;
    forEachPacket(batch, [&](std::string_view) { ++packets; });
    EXPECT_EQ(packets, 2);
}

TEST(DecodePacket, RejectsTextsThatAreNotPackets) {
    // A good beginning is not enough: "{01:02:03:1.0;junk}" holds a complete record but is refused
    // as a whole. 99999999999 does not fit a 32-bit integer.
    for (const char* text :
         {"", "{", "}", "01:02:03:1.0;", "{01:02:03:1.0}", "{01:02:1.0;}", "{01:02:03:x;}",
          "{01:02:03:1.0;junk}", "{99999999999:0:0:1.0;}", "{01:02:03:nan;}", "{ 01:02:03:1.0;}"}) {
        EXPECT_FALSE(decodePacket(text).has_value()) << text;
    }
    const auto records = decodePacket("{-1:12:123:-100.0;00:00:00:0.0;}");
    ASSERT_TRUE(records.has_value());
    EXPECT_EQ(*records, (Batch{{-1, 12, 123, -100.0}, {0, 0, 0, 0.0}}));
}

}  // namespace
}  // namespace gantrix
