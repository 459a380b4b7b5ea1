/*
 * Draws the scene's puppets with OpenGL and keeps what the drawing depends on: scene, orbit,
 * captions and packet figures. The step method takes records from the inbox, applies them to the
 * scene, trims the captions and rate samples and asks for a repaint; paintGL then turns the scene
 * into triangles and lines and paints the text over them. Menu setters and mouse handlers only
 * change state and call update, so all drawing happens in paintGL. Times for captions and rates
 * come from one clock started in the constructor.
 */
#include "preview/app/stage_widget.h"

#include <GL/gl.h>

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace gantrix::preview {

namespace {

constexpr qint64 kCaptionMs = 4000;
constexpr std::size_t kMaxCaptions = 6;
constexpr float kPi = 3.14159265358979f;

// Position and colour interleaved, 16 bytes a vertex; drawArrays passes this size as the stride
// for both.
struct GlVertex {
    float x, y, z;
    unsigned char r, g, b, a;
};

// Splits a 0xRRGGBB colour into bytes, so 0x40c0ff becomes 64, 192, 255, with full opacity added.
void push(std::vector<GlVertex>& out, Vec3 p, uint32_t colour) {
    out.push_back({p.x, p.y, p.z, static_cast<unsigned char>((colour >> 16) & 0xffU),
                   static_cast<unsigned char>((colour >> 8) & 0xffU),
                   static_cast<unsigned char>(colour & 0xffU), 255});
}

// The pointers lead into the vector itself, which only has to live until glDrawArrays returns. The
// vertex and colour arrays must already be enabled, as paintGL does. An empty list returns early
// because it has no first element to point at.
void drawArrays(GLenum mode, const std::vector<GlVertex>& vertices) {
    if (vertices.empty()) {
        return;
    }
    glVertexPointer(3, GL_FLOAT, sizeof(GlVertex), &vertices[0].x);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(GlVertex), &vertices[0].r);
    glDrawArrays(mode, 0, static_cast<GLsizei>(vertices.size()));
}

void drawSegments(const std::vector<Segment>& segments, uint32_t colour, float width) {
    std::vector<GlVertex> vertices;
    vertices.reserve(segments.size() * 2);
    for (const Segment& s : segments) {
        // Lines reaching behind the camera are left out, as triangles are.
        if (s.from.z < kNearPlane || s.to.z < kNearPlane) {
            continue;
        }
        push(vertices, s.from, colour);
        push(vertices, s.to, colour);
    }
    // The width stays set in the context; paintGL puts it back to 1 at the end.
    glLineWidth(width);
    drawArrays(GL_LINES, vertices);
}

}  // namespace

// Used for both the menu entries and the text on the stage, so the two say the same.
QString readingText(ValueReading reading) {
    switch (reading) {
        case ValueReading::Default:
            return QStringLiteral("default: 0 is the modelled pose, +100 max, -100 min");
        case ValueReading::Span:
            return QStringLiteral("span: -100..100 onto min..max");
        case ValueReading::Direct:
            return QStringLiteral("direct: the value is the amount");
    }
    return {};
}

QString orderText(EulerOrder order) {
    return order == EulerOrder::XYZ ? QStringLiteral("turns X then Y then Z")
                                    : QStringLiteral("turns Z then Y then X");
}

StageWidget::StageWidget(PreviewScene scene, PacketInbox* inbox, QWidget* parent)
    : QOpenGLWidget(parent), scene_(std::move(scene)), inbox_(inbox) {
    setObjectName(QStringLiteral("stage"));
    setMinimumSize(320, 240);
    clock_.start();
}

void StageWidget::setOverlays(bool on) {
    overlays_ = on;
    update();
}

void StageWidget::setReading(ValueReading reading) {
    scene_.reading = reading;
    update();
}

void StageWidget::setOrder(EulerOrder order) {
    scene_.order = order;
    // Placements are stored in the scene, so they have to be worked out again for the new order
    // before the repaint.
    placePuppets(scene_);
    update();
}

// Run by the frame timer and by the inbox's wake, so steps are not evenly spaced; everything here
// goes by the clock and not by a count of steps.
void StageWidget::step() {
    const double seconds = static_cast<double>(clock_.elapsed()) / 1000.0;
    if (inbox_ != nullptr) {
        figures_ = inbox_->take(taken_);
        std::vector<std::string> said;
        applyRecords(taken_, scene_, memory_, seconds, said);
        for (const std::string& caption : said) {
            captions_.emplace_back(clock_.elapsed(), QString::fromStdString(caption));
        }
    }
    // Captions are added in time order, so the oldest is always in front. They go after four
    // seconds, or sooner when more than six are waiting.
    while (captions_.size() > kMaxCaptions ||
           (!captions_.empty() && clock_.elapsed() - captions_.front().first > kCaptionMs)) {
        captions_.pop_front();
    }
    // A sample is the running packet total at this moment. About one second of samples is kept,
    // and the newest is never dropped, even after a long pause.
    rate_.emplace_back(clock_.elapsed(), figures_.packets);
    while (rate_.size() > 1 && clock_.elapsed() - rate_.front().first > 1000) {
        rate_.pop_front();
    }
    update();
}

Mat4 StageWidget::currentView() const {
    // Orbit about a point ahead of the scene's camera, at the puppets' mean distance; zoom moves
    // the camera towards that point.
    const Mat4 view = viewOf(scene_.camera);
    float distance = 0.0f;
    int counted = 0;
    // Puppets behind the camera or nearer than the near plane are not counted, and with none left
    // the distance falls back to 100.
    for (const PuppetView& puppet : scene_.puppets) {
        const Vec3 seen = transformPoint(view, puppet.placement.translation());
        if (seen.z > kNearPlane) {
            distance += seen.z;
            ++counted;
        }
    }
    distance = counted > 0 ? distance / static_cast<float>(counted) : 100.0f;
    const Vec3 pivot{0.0f, 0.0f, distance};
    // Read from right to left: the pivot is moved to the origin, turned by yaw and then pitch, and
    // pushed back out. At a distance of 50 and a zoom of 0.5 the pivot ends up 25 ahead. With no
    // turn and a zoom of 1 the moves cancel and the scene's own camera is left.
    const Mat4 orbit = Mat4::translate({0.0f, 0.0f, distance * zoom_}) *
                       Mat4::rotate({1, 0, 0}, pitch_) * Mat4::rotate({0, 1, 0}, yaw_) *
                       Mat4::translate(pivot * -1.0f);
    return orbit * view;
}

void StageWidget::initializeGL() {
    initializeOpenGLFunctions();
}

void StageWidget::paintGL() {
    const double seconds = static_cast<double>(clock_.elapsed()) / 1000.0;
    const StageView seen = viewScene(scene_, currentView(), seconds, overlays_);
    const float ratio = static_cast<float>(devicePixelRatioF());
    // The viewport is in device pixels while width and height are logical, and at least 1 keeps
    // the aspect from dividing by zero.
    const int w = std::max(1, static_cast<int>(static_cast<float>(width()) * ratio));
    const int h = std::max(1, static_cast<int>(static_cast<float>(height()) * ratio));
    glViewport(0, 0, w, h);
    glClearColor(0x30 / 255.0f, 0x34 / 255.0f, 0x3a / 255.0f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Starting at twice the near plane, and then growing by half, keeps far well above near, so
    // far - n below cannot be zero. The added half leaves room behind the farthest triangle for
    // the overlay lines.
    float far = kNearPlane * 2.0f;
    for (const ShadedTriangle& t : seen.triangles) {
        for (const Vec3& c : t.corners) far = std::max(far, c.z);
    }
    far *= 1.5f;
    // The software picture's projection: camera space (+Z ahead) onto the screen with a vertical
    // field of view of 60 degrees; GL looks along -Z, so z is negated.
    const float f = 1.0f / std::tan(kFieldOfViewDegrees * kPi / 360.0f);
    const float aspect = static_cast<float>(w) / static_cast<float>(h);
    const float n = kNearPlane;
    // Stored column by column, as OpenGL expects. The lone 1 copies z into w, so the division is
    // by the distance ahead. With n = 1 and far = 3 the depth terms are 2 and -3: z = 1 gives -1
    // and z = 3 gives 1, the two ends of the depth range.
    const GLfloat projection[16] = {f / aspect,
                                    0,
                                    0,
                                    0,
                                    0,
                                    f,
                                    0,
                                    0,
                                    0,
                                    0,
                                    (far + n) / (far - n),
                                    1,
                                    0,
                                    0,
                                    -2 * far * n / (far - n),
                                    0};
    // The state is set anew in each paint because the QPainter used for the text shares this
    // context and may change it.
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glShadeModel(GL_FLAT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);

    std::vector<GlVertex> triangles;
    triangles.reserve(seen.triangles.size() * 3);
    for (const ShadedTriangle& t : seen.triangles) {
        for (const Vec3& c : t.corners) push(triangles, c, t.colour);
    }
    drawArrays(GL_TRIANGLES, triangles);
    if (overlays_) {
        // Without the depth test later lines cover earlier ones, so the markers, drawn last, end
        // up on top.
        glDisable(GL_DEPTH_TEST);  // the joints show through the meshes
        drawSegments(seen.bones, 0xf0f0f0U, 2.0f);
        drawSegments(seen.axes, 0x40c0ffU, 1.0f);
        drawSegments(seen.limits, 0xffd040U, 1.0f);
        drawSegments(seen.markers, 0xff4040U, 2.0f);
    }
    // The arrays, depth test, line width and projection are put back before QPainter uses the
    // context.
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisable(GL_DEPTH_TEST);
    glLineWidth(1.0f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);

    if (overlays_) {
        drawOverlayText();
    }
    ++frames_;
    // Records the total that the last step took, which is what this frame shows, and not what has
    // reached the inbox since.
    packetsShown_ = figures_.packets;
    emit frameDrawn();
}

void StageWidget::drawOverlayText() {
    QPainter painter(this);
    painter.setPen(QColor(230, 230, 230));
    const QFontMetrics metrics(painter.font());
    const int line = metrics.height();
    QString figures;
    if (!figures_.any) {
        figures = QStringLiteral("no packets yet");
    } else {
        // The rate is the growth of the total between the oldest and newest sample: 120 to 180
        // packets over 1000 ms is 60 a second. Fewer than two samples, or two at the same
        // millisecond, give 0 and not a division by zero.
        const double perSecond =
            rate_.size() < 2 || rate_.back().first == rate_.front().first
                ? 0.0
                : static_cast<double>(rate_.back().second - rate_.front().second) * 1000.0 /
                      static_cast<double>(rate_.back().first - rate_.front().first);
        const double since =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - figures_.last).count();
        figures = QStringLiteral("%1 packets/s, last %2 s ago")
                      .arg(perSecond, 0, 'f', 0)
                      .arg(since, 0, 'f', 1);
    }
    painter.drawText(width() - metrics.horizontalAdvance(figures) - 8, line, figures);
    painter.drawText(8, line, QStringLiteral("Reading: ") + readingText(scene_.reading));
    painter.drawText(8, 2 * line, QStringLiteral("Placement: ") + orderText(scene_.order));
    // The start is raised so that the newest caption lands on the bottom line. With a height of
    // 480, a line of 15 and three captions, they are drawn at 442, 457 and 472.
    int y = height() - 8 - line * static_cast<int>(captions_.size() - 1);
    for (const auto& [at, text] : captions_) {
        painter.drawText(8, y, text);
        y += line;
    }
}

void StageWidget::mousePressEvent(QMouseEvent* event) {
    dragFrom_ = event->position().toPoint();
}

void StageWidget::mouseMoveEvent(QMouseEvent* event) {
    // A move event carries the held buttons in buttons(), while its button() is empty.
    if ((event->buttons() & Qt::LeftButton) == 0) {
        return;
    }
    const QPoint at = event->position().toPoint();
    yaw_ += static_cast<float>(at.x() - dragFrom_.x()) * 0.4f;
    // Each pixel turns the view by 0.4 degrees, so a drag of 60 across and 10 down gives 24 and 4.
    // Pitch stops short of 90 so the view cannot tip over the top.
    pitch_ = std::clamp(pitch_ + static_cast<float>(at.y() - dragFrom_.y()) * 0.4f, -89.0f, 89.0f);
    // Moving the start point makes the next event add only its own distance.
    dragFrom_ = at;
    update();
}

void StageWidget::wheelEvent(QWheelEvent* event) {
    // A usual wheel notch reports 120, and finer wheels give fractions of a notch. Each notch
    // forward multiplies the zoom by 0.9, so four bring it to about 0.66; the clamp keeps it above
    // zero, so the camera never reaches the pivot.
    const float notches = static_cast<float>(event->angleDelta().y()) / 120.0f;
    zoom_ = std::clamp(zoom_ * std::pow(0.9f, notches), 0.05f, 20.0f);
    update();
}

}  // namespace gantrix::preview
