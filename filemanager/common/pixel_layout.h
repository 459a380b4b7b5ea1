#pragma once

#include <QFont>

class QLabel;
class QPushButton;
class QWidget;

namespace toblins {

// Places controls at pixel positions designed for a 96 dots-per-inch screen, scaled to the
// screen the window opens on, so that a fixed layout keeps its proportions on a denser screen.
class PixelLayout {
public:
    // Takes the scale from the logical dots per inch of the widget's screen.
    explicit PixelLayout(const QWidget* widget);

    // A design length in pixels at 96 dpi, scaled.
    int operator()(int designPixels) const;

    // Sets a child's geometry from design coordinates relative to its parent.
    void Place(QWidget* widget, int x, int y, int width, int height) const;

    // The small dialog font the layout was designed with (8 points), scaled.
    QFont DialogFont() const;

    // A label or push button with an object name and caption.
    QLabel* Label(QWidget* parent, const char* name, const char* text) const;
    QPushButton* Button(QWidget* parent, const char* name, const char* text) const;

    double Scale() const { return scale_; }

private:
    double scale_ = 1.0;
};

// Enlarges every label below `root` that the font in use draws larger than its designed size, so
// that it runs on to the right (and down) instead of clipping its text ("Nam" for "Name"). The
// design widths fit the design font only; the desktop's font is often wider.
void LetLabelsRunOn(QWidget* root);

}  // namespace toblins
