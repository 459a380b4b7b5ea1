#pragma once

#include <QImage>
#include <QLabel>

namespace gantrix {

// A picture control: shows one picture scaled to fit (keeping its proportions, in the screen's
// device pixels) and reports clicks. Hidden until a picture is put into it.
class PictureControl : public QLabel {
    Q_OBJECT
public:
    explicit PictureControl(QWidget* parent = nullptr);

    // Shows `picture` (an empty picture leaves the control blank) and repaints at once.
    void showPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rescale();

    QImage picture_;
};

}  // namespace gantrix
