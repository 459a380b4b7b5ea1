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
    setPixmap(
        QPixmap::fromImage(picture_.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

}  // namespace gantrix
