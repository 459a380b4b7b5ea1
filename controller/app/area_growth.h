#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace gantrix {

// Lets the main window's dialog area grow past its first size: each control keeps its first
// place and, of the extra width and height, moves and grows by the shares given for it. At the
// first size every control sits exactly where it was placed. Window thread only.
class AreaGrowth : public QObject {
public:
    // Shares of the extra width (x) and height (y), from 0 to 1.
    struct Shares {
        double moveX = 0, moveY = 0, growX = 0, growY = 0;
    };

    // Watches `area`, whose size now is its first size.
    explicit AreaGrowth(QWidget& area);

    // `control` (a child of the area, already placed) follows the area's growth by `shares`.
    void follow(QWidget* control, Shares shares);

    // Places every control for the area's size of the moment.
    void apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Follower {
        QWidget* control;
        QRect first;
        Shares shares;
    };
    QWidget& area_;
    QSize firstSize_;
    std::vector<Follower> followers_;
};

}  // namespace gantrix
