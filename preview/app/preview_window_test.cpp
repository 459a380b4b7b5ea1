// The live window on a private X server: records put into the inbox move the puppets on the
// next frame, the reading and the turn order are changed in the menus and shown, and the mouse
// orbits and zooms.
#include "preview/app/preview_window.h"

#include <QAction>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "tools/testing/xvfb_server.h"

namespace {

using namespace gantrix::preview;

PreviewScene demo() {
    PreviewScene scene;
    std::vector<std::string> problems;
    EXPECT_TRUE(loadScene(std::string(GANTRIX_DEMO_FOLDER) + "/stage.ssf", scene, problems));
    return scene;
}

// The stage's next frame, after what the inbox holds has been taken.
QImage nextFrame(PreviewWindow& window) {
    window.stage()->step();
    return window.stage()->grabFramebuffer();
}

TEST(PreviewWindowTest, RecordsMenusAndTheMouseChangeWhatTheStageShows) {
    PacketInbox inbox;
    PreviewWindow window(demo(), &inbox, "stage.ssf", "127.0.0.1:1");
    window.resize(640, 480);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    StageWidget& stage = *window.stage();
    stage.setOverlays(false);  // the puppets alone: captions and figures change with time
    const QImage still = nextFrame(window);
    ASSERT_FALSE(still.isNull());

    // Toblin's head turn and a joint of a puppet the scene does not have.
    inbox.put({{0, 0, 0, 100.0}, {0, 9, 0, 100.0}}, std::chrono::steady_clock::now());
    const QImage turned = nextFrame(window);
    EXPECT_NE(turned, still);
    EXPECT_FLOAT_EQ(stage.scene().puppets[0].values[0], 100.0f);
    EXPECT_EQ(stage.packetsShown(), 1u);

    // Under "span" the value 100 still reaches max, and 0 now is the middle of the range.
    inbox.put({{0, 0, 0, 0.0}}, std::chrono::steady_clock::now());
    EXPECT_EQ(nextFrame(window), still);
    window.findChild<QAction*>("readingSpan")->trigger();
    EXPECT_EQ(stage.scene().reading, ValueReading::Span);
    EXPECT_NE(nextFrame(window), still);
    window.findChild<QAction*>("readingDefault")->trigger();
    EXPECT_EQ(nextFrame(window), still);

    window.findChild<QAction*>("orderZyx")->trigger();
    EXPECT_EQ(stage.scene().order, EulerOrder::ZYX);
    window.findChild<QAction*>("orderXyz")->trigger();
    EXPECT_EQ(nextFrame(window), still);

    QTest::mousePress(&stage, Qt::LeftButton, {}, QPoint(300, 200));
    QMouseEvent drag(QEvent::MouseMove, QPointF(360, 210), stage.mapToGlobal(QPointF(360, 210)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&stage, &drag);
    QTest::mouseRelease(&stage, Qt::LeftButton, {}, QPoint(360, 210));
    const QImage orbited = nextFrame(window);
    EXPECT_NE(orbited, still);
    QWheelEvent wheel(QPointF(300, 200), stage.mapToGlobal(QPointF(300, 200)), QPoint(),
                      QPoint(0, 480), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&stage, &wheel);
    EXPECT_NE(nextFrame(window), orbited);
}

}  // namespace

int main(int argc, char* argv[]) {
    ::testing::InitGoogleTest(&argc, argv);
    gantrix::test_services::XvfbServer xvfb;
    if (!xvfb.running()) {
        std::fprintf(stderr, "no X server: %s\n", xvfb.error().c_str());
        return 1;
    }
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
