/*
 * Checks the conversion with fixed base units against worked pixel values, then with real fonts
 * against their own metrics.
 */
#include "controller/app/dialog_units.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

namespace gantrix {
namespace {

TEST(DialogUnits, QuarterCharacterWidthAndEighthCharacterHeightRoundedToPixels) {
    const DialogUnits units(6, 13);  // the classic 8-point dialog font
    EXPECT_EQ(units.x(4), 6);
    EXPECT_EQ(units.x(375), 563);  // 562.5 rounds up
    EXPECT_EQ(units.y(8), 13);
    EXPECT_EQ(units.y(233), 379);  // 378.6
    // Each number is rounded on its own: 7 * 6 / 4 = 10.5 gives 11, 51 * 13 / 8 = 82.875 gives 83.
    EXPECT_EQ(units.rect(7, 51, 204, 129), QRect(11, 83, 306, 210));
    EXPECT_EQ(units.size(282, 82), QSize(423, 133));
}

TEST(DialogUnits, BaseUnitsFollowTheFontSoLayoutsScale) {
    QFont small = dialogFont();
    QFont large = small;
    large.setPointSize(small.pointSize() * 2);
    const DialogUnits smallUnits(small);
    const DialogUnits largeUnits(large);

    const QFontMetrics metrics(small);
    const double average =
        metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0;
    // Rounding to whole pixels moves the average by half a pixel at most; the tiny extra absorbs
    // floating-point error.
    EXPECT_NEAR(smallUnits.baseX(), average, 0.5 + 1e-9);
    EXPECT_EQ(smallUnits.baseY(), metrics.height());
    // Twice the font, about twice the window.
    EXPECT_NEAR(double(largeUnits.x(375)) / smallUnits.x(375), 2.0, 0.35);
    // Whole-pixel base units need not double exactly, hence the wide tolerance.
    EXPECT_NEAR(double(largeUnits.y(233)) / smallUnits.y(233), 2.0, 0.35);
}

}  // namespace
}  // namespace gantrix
