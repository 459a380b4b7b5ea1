// Pictures stay sharp on a high-density screen: with two device pixels per logical pixel (the
// toolkit's scale factor, set before the application starts), a picture control scales its
// picture to its size in device pixels and draws it at that resolution.
#include "controller/app/picture_control.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QImage>
#include <QPixmap>

namespace gantrix {
namespace {

// Before main makes the application, as a screen of twice the density would.
const bool doubleDensity = setenv("QT_SCALE_FACTOR", "2", 1) == 0;

// One-pixel stripes: any enlargement of a smaller copy blurs them.
QImage stripes(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, (x + y) % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
    return image;
}

TEST(PictureControl, DrawsItsPictureInTheScreensDevicePixels) {
    ASSERT_TRUE(doubleDensity);
    PictureControl control;
    ASSERT_EQ(control.devicePixelRatioF(), 2.0) << "QT_SCALE_FACTOR was not taken";
    const struct {
        QSize control;  // logical pixels
        QSize picture;
        QSize shown;  // device pixels of the pixmap
    } cases[] = {
        {{60, 40}, {120, 80}, {120, 80}},  // exactly the device pixels: drawn one to one
        {{60, 40}, {30, 20}, {120, 80}},   // small picture: enlarged to the device pixels
        {{90, 40}, {120, 80}, {120, 80}},  // wider control: the proportions stay
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control.width());
        control.resize(c.control);
        control.showPicture(stripes(c.picture));
        control.show();
        const QPixmap shown = control.pixmap();
        EXPECT_EQ(shown.size(), c.shown);
        EXPECT_EQ(shown.devicePixelRatio(), 2.0);
        EXPECT_EQ(shown.deviceIndependentSize().toSize(), c.shown / 2);
    }

    // What the screen gets: the stripes themselves, not a blur of a half-size copy.
    control.resize(60, 40);
    control.showPicture(stripes({120, 80}));
    const QImage drawn = control.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(drawn.size(), QSize(120, 80));
    EXPECT_EQ(drawn, stripes({120, 80}));
}

}  // namespace
}  // namespace gantrix
