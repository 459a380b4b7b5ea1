/*
 * Scales a layout designed for 96 dpi to the widget's screen. The constructor fixes one factor,
 * and both Place and DialogFont convert through the call operator, so boxes and text grow
 * together. Label and Button only create and name their widgets; LetLabelsRunOn belongs after
 * Place, which would otherwise set the enlarged sizes back.
 */
#include "filemanager/common/pixel_layout.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace toblins {

PixelLayout::PixelLayout(const QWidget* widget) {
    const QScreen* screen = widget->screen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    // Below 96 dpi the design would not fit its own texts; never shrink it.
    scale_ = dpi > 96.0 ? dpi / 96.0 : 1.0;
}

int PixelLayout::operator()(int designPixels) const {
    // Rounds to the nearest pixel: at 120 dpi the factor is 1.25, so 11 gives 13.75 and becomes
    // 14.
    return static_cast<int>(std::lround(designPixels * scale_));
}

void PixelLayout::Place(QWidget* widget, int x, int y, int width, int height) const {
    widget->setGeometry((*this)(x), (*this)(y), (*this)(width), (*this)(height));
}

QFont PixelLayout::DialogFont() const {
    QFont font;
    font.setPixelSize((*this)(11));
    return font;
}

QLabel* PixelLayout::Label(QWidget* parent, const char* name, const char* text) const {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromUtf8(name));
    return label;
}

QPushButton* PixelLayout::Button(QWidget* parent, const char* name, const char* text) const {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromUtf8(name));
    return button;
}

void LetLabelsRunOn(QWidget* root) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        const QSize needed = label->sizeHint();
        // Labels only grow, keeping their top left corner; a larger size already set stays.
        label->resize(std::max(label->width(), needed.width()),
                      std::max(label->height(), needed.height()));
    }
}

}  // namespace toblins
