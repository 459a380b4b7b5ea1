// The preview program run as a user runs it: one picture of the demo scene, and a wrong command
// line refused.
#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tools/testing/child_process.h"
#include "tools/testing/temp_folder.h"

namespace {

using gantrix::test_services::ChildProcess;
using gantrix::test_services::TempFolder;
using namespace std::chrono_literals;

// Starts the program and polls every 10 ms until it ends or 30 seconds have passed, so a hanging
// program cannot block the tests for good. The description returned is what callers compare with
// the expected exit status.
std::string runToEnd(ChildProcess& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{GANTRIX_PREVIEW_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    EXPECT_TRUE(program.spawn(argv)) << program.error();
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (program.alive() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    return program.exitDescription();
}

TEST(PreviewProgramTest, DrawsTheDemoSceneIntoAPictureOfTheAskedSize) {
    TempFolder folder("preview-png");
    const std::string png = folder.file("stage.png");
    ChildProcess program("preview-png");
    EXPECT_EQ(runToEnd(program, {std::string(GANTRIX_DEMO_FOLDER) + "/stage.ssf", "--png", png,
                                 "--size", "320x240"}),
              "exited with status 0")
        << program.outputTail();
    QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(320, 240));
    int drawn = 0;
    // The top left pixel is taken as the background, and each pixel that differs counts as drawn.
    // More than 200 of the 76800 pixels must differ, which shows that something was drawn without
    // fixing how it looks.
    const QRgb background = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            drawn += image.pixel(x, y) != background;
        }
    }
    EXPECT_GT(drawn, 200);
}

// Compares whole pictures: packets for a joint of the scene must change the still picture, and
// packets that address nothing in it must leave it identical.
TEST(PreviewProgramTest, PacketsFromAFileTurnToblinsHead) {
    TempFolder folder("preview-packets");
    const std::string scene = std::string(GANTRIX_DEMO_FOLDER) + "/stage.ssf";
    // The heading and the blank line are not packets, yet the run has to succeed with them in the
    // log.
    const std::string packets =
        folder.write("packets.log", "logfile started!\n\n{00:00:00:100.0;}\n");
    // A well-formed packet whose second number matches nothing in the demo scene; it is accepted
    // and has no effect.
    const std::string nothing = folder.write("nothing.log", "{00:05:00:100.0;}\n");
    const std::string bad = folder.write("bad.log", "{00:00:00:100.0;}\nhello\n");
    // Each call runs a new process with the same size and scene, so only the extra arguments can
    // make the pictures differ. It returns the exit description and the output.
    auto draw = [&](const std::string& png, const std::vector<std::string>& more) {
        ChildProcess program("preview-packets");
        std::vector<std::string> arguments{scene, "--png", folder.file(png), "--size", "320x240"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        const std::string ended = runToEnd(program, arguments);
        return std::make_pair(ended, program.outputTail());
    };
    EXPECT_EQ(draw("still.png", {}).first, "exited with status 0");
    EXPECT_EQ(draw("turned.png", {"--packets", packets}).first, "exited with status 0");
    EXPECT_EQ(draw("nothing.png", {"--packets", nothing}).first, "exited with status 0");
    const QImage still(QString::fromStdString(folder.file("still.png")));
    EXPECT_NE(QImage(QString::fromStdString(folder.file("turned.png"))), still);
    EXPECT_EQ(QImage(QString::fromStdString(folder.file("nothing.png"))), still);

    const auto refused = draw("bad.png", {"--packets", bad});
    EXPECT_EQ(refused.first, "exited with status 1");
    EXPECT_NE(refused.second.find("bad.log:2: not a packet: hello"), std::string::npos)
        << refused.second;
}

TEST(PreviewProgramTest, AWrongCommandLineIsRefusedWithStatus2) {
    // In order: no scene, a port of 0, a host without a port, a picture combined with listening, a
    // malformed size and an unknown option. All are refused before the scene is loaded, so x.png
    // is never written.
    const std::vector<std::vector<std::string>> wrong{
        {},
        {std::string(GANTRIX_DEMO_FOLDER) + "/stage.ssf", "--listen", "0"},
        {std::string(GANTRIX_DEMO_FOLDER) + "/stage.ssf", "--osc", "host:"},
        {std::string(GANTRIX_DEMO_FOLDER) + "/stage.ssf", "--png", "x.png", "--listen", "9000"},
        {std::string(GANTRIX_DEMO_FOLDER) + "/stage.ssf", "--png", "x.png", "--size", "big"},
        {std::string(GANTRIX_DEMO_FOLDER) + "/stage.ssf", "--png", "x.png", "--frobnicate"},
    };
    for (const auto& arguments : wrong) {
        ChildProcess program("preview-args");
        EXPECT_EQ(runToEnd(program, arguments), "exited with status 2") << program.outputTail();
    }
}

// Here the command line is well formed and the work itself fails, hence status 1 and not the 2 of
// a refused command line.
TEST(PreviewProgramTest, AnUnreadableSceneIsSaidAndEndsWithStatus1) {
    TempFolder folder("preview-none");
    ChildProcess program("preview-none");
    EXPECT_EQ(runToEnd(program, {folder.file("none.ssf"), "--png", folder.file("x.png")}),
              "exited with status 1");
    EXPECT_NE(program.outputTail().find("none.ssf: not a readable stage scene"), std::string::npos)
        << program.outputTail();
}

}  // namespace
