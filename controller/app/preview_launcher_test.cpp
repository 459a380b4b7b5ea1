// Session > Preview in the real window: the preview program started for the open scene becomes
// a destination on the port it says, and it goes when the preview ends or the window closes.
#include "controller/app/preview_launcher.h"

#include <QLabel>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <signal.h>

#include "controller/app/show_test_support.h"
#include "tools/testing/xvfb_server.h"

namespace gantrix {
namespace {

using namespace testing;

bool hasServer(MainWindow& window, uint16_t port) {
    for (const auto& [host, p] : window.session().servers()) {
        if (host == "127.0.0.1" && p == port) {
            return true;
        }
    }
    return false;
}

class PreviewLauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb.running()) << xvfb.error();
        writeShow(show);
        // The preview draws on the private X server; this test's own window stays offscreen.
        qputenv("DISPLAY", QByteArray::fromStdString(xvfb.display()));
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    }

    test_services::XvfbServer xvfb;
    PrivateConfig config;
    TempFolder show;
    ScriptedInteraction modals;
};

TEST_F(PreviewLauncherTest, ThePreviewIsADestinationWhileItRunsAndEndsWithTheWindow) {
    ASSERT_FALSE(PreviewLauncher::findProgram().isEmpty());
    qint64 pid = 0;
    {
        std::vector<ScriptedDevice*> devices;
        MainWindow window(modals, idleDevices(&devices));
        window.show();
        // No scene yet: said, nothing started.
        namedAction(window, "preview")->trigger();
        EXPECT_FALSE(window.preview().running());
        EXPECT_EQ(window.statusBar()->currentMessage(),
                  "Open a scene or setting first: the preview shows its puppets.");

        modals.fileAnswers.push_back(QString::fromStdString(show.file("show.ssf")));
        namedAction(window, "newSetting")->trigger();
        const std::size_t before = window.session().servers().size();
        namedAction(window, "preview")->trigger();
        ASSERT_TRUE(waitUntil([&] { return window.preview().port() != 0; }));
        const uint16_t first = window.preview().port();
        EXPECT_TRUE(hasServer(window, first));
        EXPECT_EQ(window.session().servers().size(), before + 1);

        // The preview closed by the user: its destination goes.
        ::kill(static_cast<pid_t>(window.preview().processId()), SIGTERM);
        ASSERT_TRUE(waitUntil([&] { return !window.preview().running(); }));
        EXPECT_FALSE(hasServer(window, first));
        EXPECT_EQ(window.session().servers().size(), before);

        namedAction(window, "preview")->trigger();
        ASSERT_TRUE(waitUntil([&] { return window.preview().port() != 0; }));
        pid = window.preview().processId();
        ASSERT_GT(pid, 0);
    }
    // The window is gone and so is its preview (reaped, so no such process remains).
    EXPECT_EQ(::kill(static_cast<pid_t>(pid), 0), -1);
}

}  // namespace
}  // namespace gantrix
