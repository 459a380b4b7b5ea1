#include "controller/app/picture_control.h"

#include <QMouseEvent>
#include <QPixmap>

namespace gantrix {

PictureControl::PictureControl(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
    hide();
}

void PictureControl::showPicture(const QImage& picture) {
    picture_ = picture;
    rescale();
    repaint();
}

void PictureControl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
    QLabel::mouseReleaseEvent(event);
}

void PictureControl::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    rescale();
}

void PictureControl::rescale() {
    if (picture_.isNull()) {
        clear();
        return;
    }
    // Scaled to the screen's own pixels and marked with their ratio, so a high-density screen
    // shows the picture sharp instead of enlarging a picture of the control's logical size.
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap = QPixmap::fromImage(
        picture_.scaled(size() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    setPixmap(pixmap);
}

}  // namespace gantrix
