/*
 * Pins the exact text of describeDatagram for decoded packets, including an empty one, and for
 * datagrams that fail to decode.
 */
#include "tools/monitor_format.h"

#include <gtest/gtest.h>

namespace gantrix {
namespace {

TEST(PacketMonitor, DecodesEveryRecordOfAPacket) {
    EXPECT_EQ(
        describeDatagram("12:00:00.000", "127.0.0.1:5000", "{01:02:03:100.0;-1:12:123:-0.0;}"),
        "12:00:00.000  127.0.0.1:5000  {01:02:03:100.0;-1:12:123:-0.0;}  (2 records)\n"
        "    a=1 b=2 c=3 value=100.0\n"
        "    a=-1 b=12 c=123 value=-0.0\n");
    EXPECT_EQ(describeDatagram("t", "s", "{}"), "t  s  {}  (0 records)\n");
}

TEST(PacketMonitor, FlagsDatagramsThatAreNotPacketsWithTheirBytesEscaped) {
    // The explicit length 11 keeps the embedded zero byte and what follows it; without it the
    // string would end after "{01:02".
    EXPECT_EQ(describeDatagram("t", "s", std::string("{01:02\0\x1b[2J", 11)),
              "t  s  NOT A PACKET (11 bytes): {01:02\\x00\\x1B[2J\n");
    EXPECT_EQ(describeDatagram("t", "s", "{01:02:03:1.0;}\n"),
              "t  s  NOT A PACKET (16 bytes): {01:02:03:1.0;}\\x0A\n");
}

}  // namespace
}  // namespace gantrix
