#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

namespace gantrix {

// The controller's layouts are given in dialog units: a horizontal unit is a quarter of the dialog
// font's average character width, a vertical unit an eighth of its character height. Mapping them
// through the font actually used keeps every layout in proportion at any screen scale.
class DialogUnits {
public:
    // Measures the font: the average width of the 52 Latin letters (rounded as the platform the
    // layouts come from rounds it) and the font's line height.
    explicit DialogUnits(const QFont& font);
    // Base units given directly (tests, fixed layouts).
    DialogUnits(int baseX, int baseY) : baseX_(baseX), baseY_(baseY) {}

    int baseX() const { return baseX_; }
    int baseY() const { return baseY_; }

    // Pixels for a horizontal or vertical distance in dialog units, rounded to the nearest pixel.
    int x(int units) const;
    int y(int units) const;
    QRect rect(int x, int y, int width, int height) const;
    QSize size(int width, int height) const;

private:
    int baseX_;
    int baseY_;
};

// The font of every controller window: the desktop's font at 8 points, the size the layouts were
// drawn for.
QFont dialogFont();

}  // namespace gantrix
