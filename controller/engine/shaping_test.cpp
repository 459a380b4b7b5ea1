#include "controller/engine/shaping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "controller/engine/command_record.h"
#include "controller/engine/mapping_table.h"
#include "controller/engine/polling_cycle.h"
#include "controller/input/midi_control.h"

namespace gantrix {
namespace {

Shaping inverted() {
    Shaping s;
    s.invert = true;
    return s;
}
Shaping deadZone(float share) {
    Shaping s;
    s.deadzone = share;
    return s;
}
Shaping range(float low, float high) {
    Shaping s;
    s.min = low;
    s.max = high;
    return s;
}
Shaping curved(float exponent) {
    Shaping s;
    s.curve = exponent;
    return s;
}

TEST(ShapingTest, ShapesValuesAsEachFieldSays) {
    struct Case {
        const char* what;
        Shaping shaping;
        double in;
        double out;
    };
    const Case cases[] = {
        {"identity passes a value beyond the range on", {}, 150.0, 150.0},
        {"identity keeps an odd value exactly", {}, 0.1 + 0.2, 0.1 + 0.2},
        {"inverted full forward", inverted(), 100.0, -100.0},
        {"inverted quarter", inverted(), -25.0, 25.0},
        {"dead zone holds jitter at the centre", deadZone(0.08f), 7.9, 0.0},
        {"dead zone holds the other side too", deadZone(0.08f), -8.0, 0.0},
        {"dead zone: the end is still the end", deadZone(0.08f), 100.0, 100.0},
        {"dead zone: halfway beyond it", deadZone(0.2f), 60.0, 50.0},
        {"range: centre maps to the middle", range(-50, 50), 0.0, 0.0},
        {"range: the end is clipped", range(-50, 50), 100.0, 50.0},
        {"range: above the end is held", range(-50, 50), 130.0, 50.0},
        {"range: one-sided output", range(0, 1), -100.0, 0.0},
        {"range: one-sided centre", range(0, 1), 0.0, 0.5},
        {"curve 2 at half travel", curved(2), 50.0, 25.0},
        {"curve 2 keeps the sign", curved(2), -50.0, -25.0},
        {"curve 0.5 at a quarter", curved(0.5f), 25.0, 50.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(shapeValue(c.shaping, c.in), c.out, 1e-4);
    }
    // Identity must not cost a rounding step: old links send what they always sent.
    EXPECT_EQ(shapeValue({}, 0.1 + 0.2), 0.1 + 0.2);
}

TEST(ShapingTest, AllShapingStepsTogether) {
    Shaping s;
    s.invert = true;
    s.deadzone = 0.1f;
    s.curve = 2.0f;
    s.min = 0.0f;
    s.max = 200.0f;
    // -55 inverted is 55; beyond the dead zone by 0.45 of 0.9 (0.5); squared 0.25; onto 0..200.
    EXPECT_NEAR(shapeValue(s, -55.0), 125.0, 1e-3);
    EXPECT_NEAR(shapeValue(s, 5.0), 100.0, 1e-3);  // in the dead zone: the centre of 0..200
}

TEST(ShapingTest, ValidShapingRejectsWhatCannotBeApplied) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(validShaping({}));
    EXPECT_TRUE(validShaping(range(50, -50)));  // a reversed range inverts: allowed
    for (const Shaping& bad :
         {deadZone(1.0f), deadZone(-0.1f), deadZone(nan), curved(0.0f), curved(-1.0f),
          curved(11.0f), curved(inf), range(-1e6f, 0.0f), range(0.0f, nan)}) {
        EXPECT_FALSE(validShaping(bad)) << bad.deadzone << " " << bad.curve << " " << bad.min;
    }
}

// Two control changes of one channel drive two parts, a link to the whole channel still gets
// every message of it (but not a 14-bit pair's extra event), and each link shapes its own value.
TEST(TranslateEventTest, NamedControlsOfOneChannelDriveTheirOwnParts) {
    const uint16_t cc21 = MidiControl{MidiControl::Kind::cc, 21}.code();
    const uint16_t cc22 = MidiControl{MidiControl::Kind::cc, 22}.code();
    const uint16_t bend = MidiControl{MidiControl::Kind::bend, 0}.code();
    const uint16_t pair7 = MidiControl{MidiControl::Kind::cc14, 7}.code();
    MappingTable table;
    table.insert(InputKey(0, 0, 1, pair7), TargetKey(1, 0, 5));
    table.insert(InputKey(0, 0, 1, cc21), TargetKey(1, 0, 1));
    table.insert(InputKey(0, 0, 1, cc22), TargetKey(1, 0, 2));
    table.insert(InputKey(0, 0, 1, bend), TargetKey(1, 0, 3));
    table.insert(InputKey(0, 0, 2), TargetKey(1, 0, 4));
    ASSERT_TRUE(table.setShaping(InputKey(0, 0, 1, cc22), inverted()));

    const auto event = [](int16_t channel, uint16_t control, float value, float own) {
        InputEvent e{kMidiDevice, 0, channel, value};
        e.control = control;
        e.controlValue = own;
        return e;
    };
    Batch batch;
    translateEvent(event(1, cc21, 40.0f, 40.0f), table, batch);
    translateEvent(event(1, cc22, 40.0f, 40.0f), table, batch);
    translateEvent(event(1, bend, 100.0f, 12.5f), table, batch);  // 14 bits for the bend link
    translateEvent(event(1, MidiControl{MidiControl::Kind::cc, 24}.code(), 90.0f, 90.0f), table,
                   batch);
    translateEvent(event(2, cc21, -20.0f, -20.0f), table, batch);  // channel 2: whole channel
    // A 14-bit pair's event reaches the pair's link only: its halves' events fed the channel.
    InputEvent pair = event(1, pair7, 50.0f, 50.4f);
    pair.controlOnly = true;
    translateEvent(pair, table, batch);
    pair.channel = 2;
    translateEvent(pair, table, batch);
    EXPECT_EQ(batch, (Batch{{1, 0, 1, 40.0},
                            {1, 0, 2, -40.0},
                            {1, 0, 3, 12.5},
                            {1, 0, 4, -20.0},
                            {1, 0, 5, static_cast<double>(50.4f)}}));
}

}  // namespace
}  // namespace gantrix
