#pragma once

#include <QElapsedTimer>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPoint>
#include <QStringList>

#include <deque>

#include "preview/live/packet_inbox.h"
#include "preview/scene/packets.h"
#include "preview/scene/stage_view.h"

namespace gantrix::preview {

// The live stage: the scene's puppets drawn with OpenGL from the same triangles as the software
// picture, with their skeletons and linked joints, the latest captions and the packet figures.
// Takes what the inbox holds at each frame (window thread). Orbit with the left mouse button,
// zoom with the wheel.
class StageWidget : public QOpenGLWidget, protected QOpenGLFunctions {
    Q_OBJECT
public:
    StageWidget(PreviewScene scene, PacketInbox* inbox, QWidget* parent = nullptr);

    PreviewScene& scene() { return scene_; }
    // The joints, captions and figures drawn over the puppets; off for a picture of the puppets
    // alone.
    void setOverlays(bool on);
    void setReading(ValueReading reading);
    void setOrder(EulerOrder order);
    // Takes what the inbox holds and draws again (a timer calls it each frame).
    void step();
    // Frames drawn so far, and the inbox's packet count shown in the latest of them.
    uint64_t framesDrawn() const { return frames_; }
    uint64_t packetsShown() const { return packetsShown_; }

signals:
    void frameDrawn();

protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    Mat4 currentView() const;
    void drawOverlayText();

    PreviewScene scene_;
    PacketInbox* inbox_;
    CommandMemory memory_;
    Batch taken_;
    InboxFigures figures_;
    std::deque<std::pair<qint64, uint64_t>> rate_;  // (ms, packets) over the last second
    std::deque<std::pair<qint64, QString>> captions_;
    QElapsedTimer clock_;
    bool overlays_ = true;
    float yaw_ = 0.0f;
    float pitch_ = 0.0f;
    float zoom_ = 1.0f;
    QPoint dragFrom_;
    uint64_t frames_ = 0;
    uint64_t packetsShown_ = 0;
};

// The rule a value is read by, as the window shows it.
QString readingText(ValueReading reading);
QString orderText(EulerOrder order);

}  // namespace gantrix::preview
