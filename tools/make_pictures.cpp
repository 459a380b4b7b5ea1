// Draws the controller's pictures.
//
//   gantrix-make-pictures joystick <folder>   the visualisation pictures of "graphics\joystick\":
//                                             a joystick and a MIDI channel pad, each with the
//                                             named control lit ("joy-but-0.bmp" and "midi0.bmp"
//                                             are the resting pictures, nothing lit)
//   gantrix-make-pictures resources <folder>  the program's own resource pictures: tree images,
//                                             model placeholder, joystick line drawing, icon
//
// Every picture is drawn at four times its size and scaled down, so lines come out smooth; the
// visualisation pictures and the tree images are Windows BMP files, as the controller loads them.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

// Drawing code below uses the finished picture's units; a picture of 125 by 150 is painted on 500
// by 600 pixels.
constexpr int kScale = 4;
constexpr int kPictureWidth = 125;
constexpr int kPictureHeight = 150;

const QColor kInk(0x22, 0x22, 0x2A);
const QColor kBody(0xE4, 0xE6, 0xEB);
const QColor kBodyShade(0xC9, 0xCD, 0xD5);
const QColor kPart(0xF7, 0xF8, 0xFA);
// The three colours of whatever is lit: its fill, its outline together with the arrows and the
// caption, and the halo around it.
const QColor kLit(0xFF, 0xC4, 0x2E);
const QColor kLitEdge(0xD9, 0x4F, 0x00);
const QColor kGlow(0xFF, 0x9A, 0x00);

using Drawing = std::function<void(QPainter&)>;

// Draws at kScale times the size on white and scales down smoothly.
QImage render(int width, int height, const Drawing& draw, QColor background = Qt::white) {
    QImage large(width * kScale, height * kScale, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it needs filling even where the drawing covers most of
    // it.
    large.fill(background);
    {
        // The painter lives in its own block, so it has finished with the image before the scaling
        // reads it.
        QPainter painter(&large);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // From here `draw` works in picture units, pens included: a width of 1.2 covers 4.8 pixels
        // here and 1.2 in the result.
        painter.scale(kScale, kScale);
        draw(painter);
    }
    return large.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool saveBmp(const QImage& image, const QString& path) {
    // RGB32 has no alpha. Nothing is lost, as the pictures saved this way are drawn on opaque
    // white; one with a transparent background must not go through here.
    const bool saved = image.convertToFormat(QImage::Format_RGB32).save(path, "BMP");
    if (!saved)
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return saved;
}

// The width is in picture units, like all lengths handed to the drawing code.
QPen ink(double width = 1.2) {
    return QPen(kInk, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A soft halo behind a lit part.
void glow(QPainter& p, const QPainterPath& shape) {
    // Saved and restored, so the caller's pen and brush survive the halo.
    p.save();
    // Four strokes, 8.8, 6.6, 4.4 and 2.2 wide, lie on top of each other, each about 11 percent
    // opaque. Near the outline all four add up to some 37 percent; at the rim, 4.4 units out, only
    // the widest is left, so the halo fades outwards.
    for (int ring = 4; ring >= 1; --ring) {
        QColor c = kGlow;
        c.setAlpha(28);
        p.setPen(QPen(c, ring * 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
    }
    p.restore();
}

// Fills and outlines a part, lit or resting.
void part(QPainter& p, const QPainterPath& shape, bool lit, QColor resting = kPart) {
    // The halo comes first, so that the part's fill covers the inner half of it. The pen and brush
    // set below stay on the painter, so code that draws after a part must set its own.
    if (lit)
        glow(p, shape);
    p.setBrush(lit ? kLit : resting);
    p.setPen(lit ? QPen(kLitEdge, 1.3) : ink(1.1));
    p.drawPath(shape);
}

QPainterPath circle(QPointF centre, double radius) {
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

QPainterPath roundedRect(QRectF rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// An arrow from `from` to `to` with a filled head at `to`.
void arrow(QPainter& p, QPointF from, QPointF to, QColor colour, double width = 2.0) {
    const QLineF line(from, to);
    // Screen y grows downwards, so dy is turned round to get the usual angle, and the sines below
    // are turned back. From (67,118) to (84,118) the angle is 0, and the head's corners land near
    // (79.5,115.8) and (79.5,120.2).
    const double angle = std::atan2(-line.dy(), line.dx());
    const double head = 5.0;
    const QPointF left =
        to - QPointF(std::cos(angle - 0.45) * head, -std::sin(angle - 0.45) * head);
    const QPointF right =
        to - QPointF(std::cos(angle + 0.45) * head, -std::sin(angle + 0.45) * head);
    // The shaft ends 4 units before the tip, inside the head, so its round cap can't blunt the
    // point.
    const QPointF base = to - QPointF(std::cos(angle) * head * 0.8, -std::sin(angle) * head * 0.8);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, base);
    QPolygonF tip;
    tip << to << left << right;
    p.setPen(QPen(colour, 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(colour);
    p.drawPolygon(tip);
}

void doubleArrow(QPainter& p, QPointF a, QPointF b) {
    // Both arrows start in the middle and point outwards, which puts a head at each end: from
    // (100,14) to (100,84) they part at (100,49).
    const QPointF middle = (a + b) / 2;
    arrow(p, middle, a, kLitEdge);
    arrow(p, middle, b, kLitEdge);
}

// With the default top the text box spans 137 to 149, below both the joystick's base and the MIDI
// pads and just inside the picture's 150.
void caption(QPainter& p, const QString& text, bool lit, double top = 137) {
    QFont font(QStringLiteral("DejaVu Sans"));
    // Sizes in pixels keep the text independent of the screen's resolution; the painter's scale
    // enlarges it with everything else.
    font.setPixelSize(9);
    font.setBold(lit);
    p.setFont(font);
    p.setPen(lit ? kLitEdge : kInk);
    p.drawText(QRectF(0, top, kPictureWidth, 12), Qt::AlignCenter, text);
}

void numberOn(QPainter& p, QPointF centre, int number, double size = 5.5) {
    QFont font(QStringLiteral("DejaVu Sans"));
    // Fonts take whole pixels, so the fraction is dropped: 5.5 gives 5. The box below is 12 by 8
    // with `centre` in its middle.
    font.setPixelSize(static_cast<int>(size));
    font.setBold(true);
    p.setFont(font);
    p.setPen(kInk);
    p.drawText(QRectF(centre.x() - 6, centre.y() - 4, 12, 8), Qt::AlignCenter,
               QString::number(number));
}

// ---- the joystick -------------------------------------------------------------------------------

enum class JoyLit { None, Button, XAxis, YAxis, ZRotate, HatX, HatY, Slider };

// Made with {} it describes the resting picture with its caption. `button` counts only together
// with JoyLit::Button, so the other values can leave it at 0.
struct JoystickView {
    JoyLit lit = JoyLit::None;
    int button = 0;        // 1 to 8 when lit is Button
    bool lineArt = false;  // outlines only, no caption (the program's own placeholder drawing)
};

const QPointF kHat(62.5, 27);
// The index is the number printed on the button, which lets the loops use one `n` for the place,
// the label and the lit test.
const QPointF kButtonCentres[9] = {
    {},                     // unused
    {62.5, 60},             // 1: the trigger, on the front of the grip
    {51, 41},   {74, 41},   // 2, 3: thumb buttons on the grip head
    {62.5, 47},             // 4
    {26, 113},  {40, 113},  // 5, 6: left of the base
    {85, 113},  {99, 113},  // 7, 8: right of the base
};

void drawJoystick(QPainter& p, const JoystickView& view) {
    // The stick's three movements light the same grip and differ only in the arrows drawn at the
    // end. Parts are painted from back to front, so moving a block changes what covers what.
    const bool stickLit =
        view.lit == JoyLit::XAxis || view.lit == JoyLit::YAxis || view.lit == JoyLit::ZRotate;
    const QColor body = view.lineArt ? Qt::white : kBody;

    // Base: a sloped housing with a darker front face.
    QPainterPath base;
    // The outline mirrors itself about x = 62.5, half the picture's width: 22 pairs with 103, 14
    // with 111, 8 with 117. Change points in pairs to keep the base straight.
    base.moveTo(22, 99);
    base.lineTo(103, 99);
    base.quadTo(112, 100, 114, 110);
    base.lineTo(117, 126);
    base.quadTo(118, 132, 111, 132);
    base.lineTo(14, 132);
    base.quadTo(7, 132, 8, 126);
    base.lineTo(11, 110);
    base.quadTo(13, 100, 22, 99);
    p.setBrush(body);
    p.setPen(ink(1.3));
    p.drawPath(base);
    // The dark strip overlaps the lower edge of the base, so the outline is drawn once more on
    // top, without a fill.
    if (!view.lineArt) {
        p.setBrush(kBodyShade);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(10, 124, 105, 7.5), 3, 3);
        p.setPen(ink(1.3));
        p.setBrush(Qt::NoBrush);
        p.drawPath(base);
    }

    // Slider: a slot along the front of the base with its knob.
    const bool sliderLit = view.lit == JoyLit::Slider;
    // The slot is passed as never lit; for the slider only the knob changes colour and gets
    // arrows.
    part(p, roundedRect(QRectF(30, 125.5, 65, 3.5), 1.7), false, view.lineArt ? Qt::white : kInk);
    part(p, roundedRect(QRectF(54, 122.5, 9, 9.5), 2), sliderLit);
    if (sliderLit) {
        arrow(p, QPointF(50, 118), QPointF(33, 118), kLitEdge, 1.6);
        arrow(p, QPointF(67, 118), QPointF(84, 118), kLitEdge, 1.6);
    }

    // Buttons 5 to 8 on the base.
    for (int n = 5; n <= 8; ++n) {
        // Both tests are needed, since `button` means nothing while another control is lit.
        const bool lit = view.lit == JoyLit::Button && view.button == n;
        part(p, circle(kButtonCentres[n], 5), lit);
        numberOn(p, kButtonCentres[n], n);
    }

    // Rubber boot and shaft.
    QPainterPath boot;
    boot.moveTo(46, 102);
    boot.quadTo(62.5, 92, 79, 102);
    boot.quadTo(62.5, 108, 46, 102);
    p.setBrush(view.lineArt ? Qt::white : kBodyShade);
    p.setPen(ink(1.1));
    p.drawPath(boot);
    // The shaft reaches up to y = 72 and the grip, painted later, down to about 78, so the joint
    // between them is hidden. It keeps the pen set for the boot.
    QPainterPath shaft = roundedRect(QRectF(58.5, 72, 8, 27), 2);
    p.setBrush(view.lineArt ? Qt::white : kBodyShade);
    p.drawPath(shaft);

    // Grip: a rounded head that narrows towards the shaft.
    QPainterPath grip;
    grip.moveTo(47, 30);
    grip.cubicTo(47, 14, 78, 14, 78, 30);
    grip.cubicTo(78, 50, 73, 66, 70, 76);
    grip.quadTo(62.5, 80, 55, 76);
    grip.cubicTo(52, 66, 47, 50, 47, 30);
    // The grip does the steps of part() itself, because its outlines are a little thicker: 1.4 lit
    // and 1.3 resting instead of 1.3 and 1.1.
    if (stickLit)
        glow(p, grip);
    p.setBrush(stickLit ? kLit : body);
    p.setPen(stickLit ? QPen(kLitEdge, 1.4) : ink(1.3));
    p.drawPath(grip);

    // Hat switch: a small four-way cross on the top of the grip.
    const bool hatLit = view.lit == JoyLit::HatX || view.lit == JoyLit::HatY;
    QPainterPath hat;
    hat.addRoundedRect(QRectF(kHat.x() - 6, kHat.y() - 2.2, 12, 4.4), 1.5, 1.5);
    hat.addRoundedRect(QRectF(kHat.x() - 2.2, kHat.y() - 6, 4.4, 12), 1.5, 1.5);
    // Joins the two bars into one outline. Without it the square where they cross would count as
    // outside by the path's odd-even rule and stay unfilled, with the bars' edges running through
    // it.
    hat = hat.simplified();
    part(p, hat, hatLit, view.lineArt ? Qt::white : kBodyShade);
    if (view.lit == JoyLit::HatX) {
        // The arrows start 8 units from the centre, clear of the hat's arms, which reach 6.
        arrow(p, kHat + QPointF(-8, 0), kHat + QPointF(-21, 0), kLitEdge, 1.6);
        arrow(p, kHat + QPointF(8, 0), kHat + QPointF(21, 0), kLitEdge, 1.6);
    } else if (view.lit == JoyLit::HatY) {
        arrow(p, kHat + QPointF(0, -8), kHat + QPointF(0, -21), kLitEdge, 1.6);
        // Shorter than its partner: it stops at y = 41, just above button 4, whose circle begins
        // at 42.7.
        arrow(p, kHat + QPointF(0, 7.5), kHat + QPointF(0, 14), kLitEdge, 1.6);
    }

    // Buttons 2 to 4 on the grip head, the trigger below them.
    for (int n = 2; n <= 4; ++n) {
        // These buttons lie on the grip, so they are drawn after it; before it, they would be
        // covered.
        const bool lit = view.lit == JoyLit::Button && view.button == n;
        part(p, circle(kButtonCentres[n], 4.3), lit);
        numberOn(p, kButtonCentres[n], n, 5);
    }
    // Button 1 is in neither loop because it is a rounded box rather than a circle; the box is
    // centred on kButtonCentres[1], where its number goes.
    const bool triggerLit = view.lit == JoyLit::Button && view.button == 1;
    part(p, roundedRect(QRectF(56.5, 55, 12, 10), 3), triggerLit);
    numberOn(p, kButtonCentres[1], 1, 5.5);

    // Movement arrows of the stick.
    if (view.lit == JoyLit::XAxis) {
        // Both arrows start outside the grip, which spans x = 47 to 78 at its widest, and point
        // away from it.
        arrow(p, QPointF(42, 45), QPointF(10, 45), kLitEdge);
        arrow(p, QPointF(83, 45), QPointF(115, 45), kLitEdge);
    }
    if (view.lit == JoyLit::YAxis) {
        // The same double arrow stands on either side of the grip, so the movement reads as the
        // whole stick's.
        doubleArrow(p, QPointF(100, 14), QPointF(100, 84));
        doubleArrow(p, QPointF(25, 14), QPointF(25, 84));
    }
    if (view.lit == JoyLit::ZRotate) {
        // A twist around the grip: an ellipse open at the front, arrow heads at both ends.
        QPainterPath twist;
        // Qt counts angles anticlockwise from three o'clock: starting at 200 degrees and turning
        // by 320 ends at 520, which is 160, and leaves a gap of 40 degrees around nine o'clock.
        // Moving to the start first keeps arcTo from drawing a line to it.
        twist.arcMoveTo(QRectF(30, 42, 65, 22), 200);
        twist.arcTo(QRectF(30, 42, 65, 22), 200, 320);
        p.setPen(QPen(kLitEdge, 2.0, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(twist);
        const QPointF end = twist.pointAtPercent(1.0);
        const QPointF before = twist.pointAtPercent(0.97);
        // The last 3 percent of the arc give the direction there; the tip is pushed on by 0.8 of
        // that step, so the head follows the curve.
        arrow(p, before, end + (end - before) * 0.8, kLitEdge, 2.0);
    }
}

QString joystickCaption(const JoystickView& view) {
    // Each value of JoyLit has its own case; a new one needs its text here, or its picture gets an
    // empty caption.
    switch (view.lit) {
        case JoyLit::None:
            return QStringLiteral("Joystick");
        case JoyLit::Button:
            return QStringLiteral("Button %1").arg(view.button);
        case JoyLit::XAxis:
            return QStringLiteral("X Axis");
        case JoyLit::YAxis:
            return QStringLiteral("Y Axis");
        case JoyLit::ZRotate:
            return QStringLiteral("Z Rotate");
        case JoyLit::HatX:
            return QStringLiteral("Hat X");
        case JoyLit::HatY:
            return QStringLiteral("Hat Y");
        case JoyLit::Slider:
            return QStringLiteral("Slider");
    }
    return {};
}

QImage joystickPicture(const JoystickView& view) {
    // The lambda may hold `view` by reference, because render() calls it before returning and
    // doesn't keep it.
    return render(kPictureWidth, kPictureHeight, [&](QPainter& p) {
        drawJoystick(p, view);
        if (!view.lineArt)
            caption(p, joystickCaption(view), view.lit != JoyLit::None);
    });
}

// ---- the MIDI channel pad -----------------------------------------------------------------------

void drawMidi(QPainter& p, int litChannel) {
    // A small keyboard with its MIDI socket...
    p.setBrush(kBody);
    p.setPen(ink(1.3));
    p.drawRoundedRect(QRectF(6, 8, 113, 46), 5, 5);
    p.setBrush(QColor(0x2E, 0x33, 0x3D));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(12, 13, 34, 10), 2, 2);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(7);
    font.setBold(true);
    p.setFont(font);
    // Channel 0 stands for "none": the display then shows "MIDI" in green. A lit channel is shown
    // in the lit colour with two digits, so 3 becomes "CH 03".
    p.setPen(litChannel > 0 ? kLit : QColor(0x8F, 0xD1, 0x9E));
    p.drawText(QRectF(12, 13, 34, 10), Qt::AlignCenter,
               litChannel > 0 ? QStringLiteral("CH %1").arg(litChannel, 2, 10, QLatin1Char('0'))
                              : QStringLiteral("MIDI"));
    // The knobs sit 15 units apart, at x = 58, 73, 88 and 103, each with a short pointer to the
    // upper right.
    for (int k = 0; k < 4; ++k) {  // knobs
        p.setBrush(kPart);
        p.setPen(ink(0.9));
        p.drawEllipse(QPointF(58 + k * 15, 18), 4, 4);
        p.drawLine(QPointF(58 + k * 15, 18), QPointF(58 + k * 15 + 2, 15));
    }
    // Fourteen white keys, two octaves, share 105 units: each is 7.5 wide, and together they run
    // from x = 10 to 115.
    const double keysTop = 27, keysBottom = 51, keyWidth = 105.0 / 14;
    for (int k = 0; k < 14; ++k) {
        p.setBrush(Qt::white);
        p.setPen(ink(0.8));
        p.drawRect(QRectF(10 + k * keyWidth, keysTop, keyWidth, keysBottom - keysTop));
    }
    // Black key k sits on the border between white keys k and k + 1, counted from a C, so 14 keys
    // have 13 borders. Leaving out 2, 6 and 9 makes ten black keys.
    for (int k = 0; k < 13; ++k) {
        if (k % 7 == 2 || k % 7 == 6)
            continue;  // no black key between E-F and B-C
        p.setBrush(kInk);
        p.setPen(Qt::NoPen);
        // The key is centred on its border: for k = 0 the border is at 17.5 and the key runs from
        // 15.25 to 19.75.
        p.drawRect(QRectF(10 + (k + 1) * keyWidth - keyWidth * 0.3, keysTop, keyWidth * 0.6, 14));
    }

    // ... and its sixteen channels as pads, four by four.
    const double padWidth = 24, padHeight = 15, left = 11, top = 62, gap = 3;
    for (int channel = 1; channel <= 16; ++channel) {
        // Channels count from 1, rows and columns from 0: channel 6 is in row 1, column 1, with
        // its corner at (38,80). The whole grid ends at (116,131), above the caption.
        const int row = (channel - 1) / 4, column = (channel - 1) % 4;
        const QRectF pad(left + column * (padWidth + gap), top + row * (padHeight + gap), padWidth,
                         padHeight);
        // Channel 0 matches no pad, which is how the resting picture comes out with nothing lit.
        const bool lit = channel == litChannel;
        part(p, roundedRect(pad, 3), lit, kBody);
        QFont number(QStringLiteral("DejaVu Sans"));
        number.setPixelSize(8);
        number.setBold(lit);
        p.setFont(number);
        p.setPen(kInk);
        p.drawText(pad, Qt::AlignCenter, QString::number(channel));
    }
}

// Takes 1 to 16 for a lit channel, or 0 for the resting picture, where display and caption both
// say "MIDI".
QImage midiPicture(int litChannel) {
    return render(kPictureWidth, kPictureHeight, [&](QPainter& p) {
        drawMidi(p, litChannel);
        caption(
            p,
            litChannel > 0 ? QStringLiteral("Channel %1").arg(litChannel) : QStringLiteral("MIDI"),
            litChannel > 0);
    });
}

bool writeJoystickSet(const QString& folder) {
    // Pairs a file name with what is lit in it; the numbered button and channel files are named by
    // their loops instead.
    struct Named {
        const char* file;
        JoystickView view;
    };
    // The hat pictures are named after the axis the hat tilts about: "joy-hy-axis.bmp" (tilt about
    // Y: left and right) is the one shown for Hat X, "joy-hx-axis.bmp" (tilt about X: forward and
    // back) the one shown for Hat Y.
    const Named named[] = {
        {"joy-x-axis.bmp", {JoyLit::XAxis}},   {"joy-y-axis.bmp", {JoyLit::YAxis}},
        {"joy-z-axis.bmp", {JoyLit::ZRotate}}, {"joy-hy-axis.bmp", {JoyLit::HatX}},
        {"joy-hx-axis.bmp", {JoyLit::HatY}},   {"joy-slider.bmp", {JoyLit::Slider}},
    };
    bool ok = saveBmp(joystickPicture({}), folder + "/joy-but-0.bmp");
    for (int n = 1; n <= 8; ++n) {
        // `&=` calls saveBmp even after a failure, so one file that can't be written doesn't stop
        // the others, and each failure is reported. `ok && ...` would skip the rest.
        ok &= saveBmp(joystickPicture({JoyLit::Button, n}),
                      folder + QStringLiteral("/joy-but-%1.bmp").arg(n));
    }
    for (const Named& picture : named) {
        ok &= saveBmp(joystickPicture(picture.view), folder + "/" + picture.file);
    }
    // Starts at 0, unlike the button loop, since "midi0.bmp" comes from the same call: seventeen
    // files in all.
    for (int channel = 0; channel <= 16; ++channel) {
        ok &= saveBmp(midiPicture(channel), folder + QStringLiteral("/midi%1.bmp").arg(channel));
    }
    return ok;
}

// ---- the program's resource pictures ------------------------------------------------------------

QImage ball(QColor light, QColor dark) {
    return render(15, 15, [&](QPainter& p) {
        // The gradient's centre lies up and left of the ball's centre at (7.5,7.5), so the ball
        // seems lit from there; past the radius of 8.5 the dark colour simply goes on.
        QRadialGradient shade(QPointF(5.5, 5), 8.5);
        shade.setColorAt(0.0, light);
        shade.setColorAt(1.0, dark);
        p.setBrush(shade);
        p.setPen(QPen(dark.darker(140), 0.8));
        p.drawEllipse(QPointF(7.5, 7.5), 5.6, 5.6);
        // A small, partly transparent white spot on the bright side serves as the highlight.
        p.setBrush(QColor(255, 255, 255, 170));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(5.6, 5.2), 1.6, 1.2);
    });
}

// Open and closed share the rear sheet and differ only in the front flap, so the folder doesn't
// jump when one picture replaces the other.
QImage folderPicture(bool open) {
    return render(17, 14, [&](QPainter& p) {
        const QColor back(0xE0, 0xA8, 0x2E), front(0xFF, 0xD0, 0x5C), edge(0x8A, 0x5A, 0x0A);
        QPainterPath rear;
        rear.moveTo(1, 3);
        rear.lineTo(5.5, 3);
        rear.lineTo(7, 4.5);
        rear.lineTo(14, 4.5);
        rear.lineTo(14, 12.5);
        rear.lineTo(1, 12.5);
        rear.closeSubpath();
        p.setBrush(back);
        p.setPen(QPen(edge, 0.7));
        p.drawPath(rear);
        QPainterPath flap;
        if (open) {
            // The open flap leans to the right, up to x = 16.5; that is why the picture is 17 wide
            // although the closed folder ends at 14.
            flap.moveTo(3.5, 6.5);
            flap.lineTo(16.5, 6.5);
            flap.lineTo(14, 12.5);
            flap.lineTo(1, 12.5);
        } else {
            flap.moveTo(1, 6);
            flap.lineTo(14, 6);
            flap.lineTo(14, 12.5);
            flap.lineTo(1, 12.5);
        }
        flap.closeSubpath();
        p.setBrush(front);
        // The outline pen is still the one set for the rear sheet.
        p.drawPath(flap);
    });
}

QImage placeholder() {
    return render(60, 60, [](QPainter& p) {
        // A puppet's head and shoulders in black.
        p.setBrush(Qt::black);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(30, 21), 11, 12.5);
        QPainterPath body;
        // Head and shoulders are filled without a pen; the path closes along y = 58, just above
        // the lower edge.
        body.moveTo(8, 58);
        body.cubicTo(8, 42, 17, 36, 30, 36);
        body.cubicTo(43, 36, 52, 42, 52, 58);
        body.closeSubpath();
        p.drawPath(body);
        // The pen was switched off for the filled shapes, and a line needs one to be visible.
        p.setPen(QPen(Qt::black, 1.0));
        p.drawLine(QPointF(30, 0), QPointF(30, 8));  // the puppet's string
    });
}

QImage applicationIcon() {
    return render(
        64, 64,
        [](QPainter& p) {
            QLinearGradient sky(0, 0, 0, 64);
            sky.setColorAt(0, QColor(0x2B, 0x3A, 0x67));
            sky.setColorAt(1, QColor(0x13, 0x1A, 0x33));
            p.setBrush(sky);
            p.setPen(Qt::NoPen);
            // The square leaves a rim of 2 units and its rounded corners free; they stay
            // transparent, because render() gets a transparent background here instead of white.
            p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
            // Marionette control bar with three strings down to a joystick grip.
            p.setPen(QPen(QColor(0xE8, 0xC0, 0x8A), 3.2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(16, 13), QPointF(48, 13));
            p.drawLine(QPointF(32, 8), QPointF(32, 19));
            p.setPen(QPen(QColor(0xDD, 0xDD, 0xE6), 0.9));
            p.drawLine(QPointF(17, 14), QPointF(27, 31));
            p.drawLine(QPointF(47, 14), QPointF(37, 31));
            p.drawLine(QPointF(32, 19), QPointF(32, 28));
            // The grip comes after the strings and covers their lower ends, so they seem fastened
            // to it.
            p.setBrush(kLit);
            p.setPen(QPen(kLitEdge, 1.6));
            QPainterPath grip;
            grip.moveTo(25, 36);
            grip.cubicTo(25, 25, 39, 25, 39, 36);
            grip.cubicTo(39, 42, 36, 47, 35, 50);
            grip.lineTo(29, 50);
            grip.cubicTo(28, 47, 25, 42, 25, 36);
            p.drawPath(grip);
            p.setBrush(QColor(0xCF, 0xD3, 0xDC));
            p.setPen(QPen(QColor(0x0B, 0x0F, 0x1E), 1.2));
            // Painted last: the base begins at y = 49 and hides the grip's lower edge at 50.
            p.drawRoundedRect(QRectF(15, 49, 34, 8), 3, 3);
        },
        Qt::transparent);
}

bool writeResources(const QString& folder) {
    // As in writeJoystickSet, a failed picture doesn't keep the following ones from being drawn
    // and saved.
    bool ok = saveBmp(ball(QColor(0xFF, 0x9C, 0x9C), QColor(0xC4, 0x10, 0x10)),
                      folder + "/tree-leaf.bmp");
    ok &= saveBmp(ball(QColor(0xB6, 0xF5, 0xA8), QColor(0x1E, 0x9A, 0x2A)),
                  folder + "/tree-leaf-selected.bmp");
    ok &= saveBmp(folderPicture(false), folder + "/folder-closed.bmp");
    ok &= saveBmp(folderPicture(true), folder + "/folder-open.bmp");
    ok &= saveBmp(placeholder(), folder + "/model-placeholder.bmp");
    // The same joystick as in the visualisation pictures, with lineArt set: white areas, black-ish
    // outlines, nothing lit and no caption.
    ok &= saveBmp(joystickPicture({JoyLit::None, 0, true}), folder + "/joystick-drawing.bmp");
    // Saved directly as PNG, because saveBmp would drop the transparency around the icon.
    const bool icon = applicationIcon().save(folder + "/gantrix.png", "PNG");
    if (!icon)
        std::fprintf(stderr, "cannot write %s/gantrix.png\n", qPrintable(folder));
    return ok && icon;
}

}  // namespace

// Ends with 0 when the whole set was written, 1 when the folder or a picture couldn't be, and 2
// for a wrong command line.
int main(int argc, char* argv[]) {
    // Fonts need a GUI application; no screen is needed for drawing into images.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is chosen while this object is built, so the variable has to be set before it;
    // a value already in the environment is kept. Qt also takes its own options out of argc and
    // argv here, which is why the arguments are counted afterwards.
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s joystick|resources <folder>\n", argv[0]);
        return 2;
    }
    const QString what = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    // mkpath creates missing parent folders too and succeeds if the folder is already there, so a
    // set can be written again in place.
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", argv[2]);
        return 1;
    }
    if (what == QLatin1String("joystick"))
        return writeJoystickSet(folder) ? 0 : 1;
    if (what == QLatin1String("resources"))
        return writeResources(folder) ? 0 : 1;
    std::fprintf(stderr, "unknown picture set: %s\n", argv[1]);
    return 2;
}
