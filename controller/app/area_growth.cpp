/*
 * Stretches a watched widget's controls along with it: an event filter turns each resize into new
 * geometry for every follower, worked out from its recorded first rectangle, so that rounding does
 * not add up over many resizes.
 */
#include "controller/app/area_growth.h"

#include <QEvent>
#include <QWidget>
#include <cmath>

namespace gantrix {

AreaGrowth::AreaGrowth(QWidget& watchedArea)
    : QObject(&watchedArea), area_(watchedArea), firstSize_(watchedArea.size()) {
    area_.installEventFilter(this);
}

void AreaGrowth::follow(QWidget* control, Shares shares) {
    followers_.push_back({control, control->geometry(), shares});
}

void AreaGrowth::apply() {
    // A size below the first counts as no growth. With 101 extra pixels a moveX of 0.5 shifts a
    // control by lround(50.5) = 51.
    const int dx = std::max(0, area_.width() - firstSize_.width());
    const int dy = std::max(0, area_.height() - firstSize_.height());
    const auto part = [](int extra, double share) { return int(std::lround(extra * share)); };
    for (const Follower& follower : followers_) {
        const Shares& s = follower.shares;
        follower.control->setGeometry(follower.first.x() + part(dx, s.moveX),
                                      follower.first.y() + part(dy, s.moveY),
                                      follower.first.width() + part(dx, s.growX),
                                      follower.first.height() + part(dy, s.growY));
    }
}

bool AreaGrowth::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &area_ && event->type() == QEvent::Resize)
        apply();
    return QObject::eventFilter(watched, event);
}

}  // namespace gantrix
