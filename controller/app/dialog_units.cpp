/*
 * Turns layout distances given in dialog units into pixels: the constructor measures a font once
 * into two base units, and each later conversion scales by them with the same rounding.
 */
#include "controller/app/dialog_units.h"

#include <QApplication>
#include <QFontMetrics>

namespace gantrix {

namespace {

// a * b / c rounded half away from zero (all operands here are non-negative or small).
int mulDivRounded(int a, int b, int c) {
    // Widened first so that the product cannot overflow int. Half the divisor then rounds the
    // truncating division: 375 * 6 = 2250, plus 2, over 4 gives 563.
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // letters / 26 is twice the average width, so adding one and halving rounds it: 312 gives 12,
    // then 6.
    baseX_ = (letters / 26 + 1) / 2;
    baseY_ = metrics.height();
    if (baseX_ < 1)
        baseX_ = 1;
    if (baseY_ < 1)
        baseY_ = 1;
}

int DialogUnits::x(int units) const {
    return mulDivRounded(units, baseX_, 4);
}

int DialogUnits::y(int units) const {
    return mulDivRounded(units, baseY_, 8);
}

QRect DialogUnits::rect(int left, int top, int width, int height) const {
    return QRect(x(left), y(top), x(width), y(height));
}

QSize DialogUnits::size(int width, int height) const {
    return QSize(x(width), y(height));
}

QFont dialogFont() {
    QFont font = QApplication::font();
    font.setPointSize(8);
    return font;
}

}  // namespace gantrix
