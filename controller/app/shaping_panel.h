#pragma once

#include <QObject>

#include "controller/engine/shaping.h"
#include "controller/session/links.h"

class QCheckBox;
class QDoubleSpinBox;
class QWidget;

namespace gantrix {

class MainWindow;

// The shaping of the selected part's link, shown and edited in the window: invert, dead zone,
// output range (min, max) and curve. Every edit goes to the links as a shape command, so the
// polling thread applies it from its next lookup. The boxes are off while the selected part has
// no controller. Window thread only.
class ShapingPanel : public QObject, public LinksObserver {
    Q_OBJECT
public:
    // Makes the boxes inside `area` (the window's "Link Shaping" group) and follows the tree.
    ShapingPanel(MainWindow& window, QWidget& area);
    ~ShapingPanel() override;

    // Shows the shaping of the tree's current part.
    void showSelected();
    // The value the selected part's link sends for a controller reading `input` (what a live
    // display shows as its output).
    double outputFor(double input) const;

    void linksChanged(const LinkChange& change) override;

    QCheckBox& invertBox() { return *invert_; }
    QDoubleSpinBox& deadzoneBox() { return *deadzone_; }
    QDoubleSpinBox& maxBox() { return *max_; }
    QDoubleSpinBox& curveBox() { return *curve_; }

private:
    void edited();
    Shaping fromBoxes() const;

    MainWindow& window_;
    QCheckBox* invert_ = nullptr;
    QDoubleSpinBox* deadzone_ = nullptr;
    QDoubleSpinBox* min_ = nullptr;
    QDoubleSpinBox* max_ = nullptr;
    QDoubleSpinBox* curve_ = nullptr;
    bool showing_ = false;   // the boxes are being filled: their signals are no edit
    bool applying_ = false;  // an edit of the boxes is being carried out
};

}  // namespace gantrix
