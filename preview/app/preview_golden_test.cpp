// The preview's pictures against small golden pictures, drawn both ways: in software (--png) and
// by the live window's OpenGL drawing under a private X server (--gl-png, Mesa's software
// renderer on a machine without a graphics card). Mesa versions differ at the edges of triangles,
// so a pixel counts as wrong only when no golden pixel next to it matches it.
//
// GANTRIX_WRITE_GOLDENS=1 writes the goldens from the software pictures instead of comparing.
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "preview/model/model_reader.h"
#include "tools/testing/child_process.h"
#include "tools/testing/temp_folder.h"
#include "tools/testing/xvfb_server.h"

namespace {

using gantrix::test_services::ChildProcess;
using gantrix::test_services::TempFolder;
using gantrix::test_services::XvfbServer;
using namespace std::chrono_literals;

const std::filesystem::path kModels = GANTRIX_SHARED_MODELS;
const std::filesystem::path kGoldens = GANTRIX_GOLDEN_FOLDER;
const std::filesystem::path kDemo = GANTRIX_DEMO_FOLDER;
constexpr int kChannelTolerance = 40;

bool writingGoldens() {
    const char* write = std::getenv("GANTRIX_WRITE_GOLDENS");
    return write != nullptr && std::string(write) == "1";
}

std::string run(const std::vector<std::string>& arguments) {
    ChildProcess program("preview-golden");
    std::vector<std::string> argv{GANTRIX_PREVIEW_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    if (!program.spawn(argv)) {
        return program.error();
    }
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (program.alive() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    if (program.exitDescription() != "exited with status 0") {
        return program.exitDescription() + ": " + program.outputTail();
    }
    return {};
}

bool near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= kChannelTolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= kChannelTolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= kChannelTolerance;
}

// Pixels of `picture` that no pixel of `golden` within one pixel matches.
int wrongPixels(const QImage& picture, const QImage& golden) {
    if (picture.size() != golden.size()) {
        return picture.width() * picture.height() + 1;
    }
    int wrong = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb seen = picture.pixel(x, y);
            bool matched = false;
            for (int dy = -1; dy <= 1 && !matched; ++dy) {
                for (int dx = -1; dx <= 1 && !matched; ++dx) {
                    const int gx = x + dx;
                    const int gy = y + dy;
                    matched = gx >= 0 && gy >= 0 && gx < golden.width() && gy < golden.height() &&
                              near(seen, golden.pixel(gx, gy));
                }
            }
            wrong += matched ? 0 : 1;
        }
    }
    return wrong;
}

// Both pictures of a scene (with the packets of `packets`, when given) match the golden `name`.
void expectGolden(const std::string& scene, const std::string& packets, const std::string& name,
                  const std::string& size = "160x120") {
    SCOPED_TRACE(name);
    TempFolder folder("preview-golden-out");
    std::vector<std::string> more;
    if (!packets.empty()) {
        more = {"--packets", folder.write("packets.log", packets)};
    }
    const std::string golden = (kGoldens / (name + ".png")).string();
    for (const char* way : {"--png", "--gl-png"}) {
        const std::string out = folder.file(std::string(way + 2) + ".png");
        std::vector<std::string> arguments{scene, way, out, "--size", size};
        arguments.insert(arguments.end(), more.begin(), more.end());
        ASSERT_EQ(run(arguments), "") << way;
        const QImage picture(QString::fromStdString(out));
        if (writingGoldens()) {
            if (std::string(way) == "--png") {
                ASSERT_TRUE(picture.save(QString::fromStdString(golden)));
            }
            continue;
        }
        const QImage expected(QString::fromStdString(golden));
        ASSERT_FALSE(expected.isNull()) << golden;
        EXPECT_LE(wrongPixels(picture, expected), 3) << way << " differs from " << golden;
    }
}

// A scene of one real model seen from the front and a little above, in a folder of its own, with
// a rotate joint on `node` when one is given.
std::string realModelScene(const TempFolder& folder, const std::string& file,
                           const std::string& node) {
    gantrix::preview::Model model;
    gantrix::preview::LtaError error;
    EXPECT_TRUE(gantrix::preview::readModel((kModels / file).string(), model, error))
        << error.message();
    gantrix::preview::Vec3 low{1e30f, 1e30f, 1e30f};
    gantrix::preview::Vec3 high{-1e30f, -1e30f, -1e30f};
    for (const auto& v : model.vertices) {
        low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
        high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
    }
    const auto centre = (low + high) * 0.5f;
    const float size = std::max(length(high - low), 1.0f);
    std::filesystem::copy_file(kModels / file, folder.file(file));
    const std::string name = file.substr(0, file.size() - 4);
    std::string joints;
    if (!node.empty()) {
        joints = "<joint id=\"0\" node=\"" + node +
                 "\" min=\"-90.0\" max=\"90.0\" vector=\"0.0,0.0,1.0\" action=\"rotate\" "
                 "desc=\"Bend\"/>";
    }
    folder.write(name + ".rgm", "<rgm name=\"" + name + "\" type=\"model\" model=\"" + name +
                                    ".ltb\" texture=\"\" icon=\"\">" + joints + "</rgm>");
    auto triple = [](float x, float y, float z) {
        return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z);
    };
    return folder.write(
        name + ".ssf",
        "<scene world=\"w\" maincamera=\"0\" nickname=\"n\" server=\"127.0.0.1\" port=\"6000\">"
        "<puppet id=\"0\" rgm=\"" +
            name +
            ".rgm\" position=\"0.0,0.0,0.0\" scale=\"1.0,1.0,1.0\" "
            "orientation=\"0.0,20.0,0.0\"/><camera id=\"0\" name=\"Front\" position=\"" +
            triple(centre.x, centre.y + 0.35f * size, centre.z - 1.5f * size) +
            "\" orientation=\"13.0,0.0,0.0\"/></scene>");
}

class PreviewGoldenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb_.running()) << xvfb_.error();
        setenv("DISPLAY", xvfb_.display().c_str(), 1);
        unsetenv("QT_QPA_PLATFORM");
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    }
    XvfbServer xvfb_;
};

TEST_F(PreviewGoldenTest, EachRealModelAtItsBindPose) {
    if (!std::filesystem::is_directory(kModels)) {
        GTEST_SKIP() << "the show's models are not at " << kModels;
    }
    for (const char* file :
         {"anteyes.lta", "antheadnoeyes.lta", "box.lta", "cylinder.lta", "highpolyshere.lta",
          "lowpolyshere.lta", "skinnedthing.lta", "teapot.lta", "wall.lta"}) {
        TempFolder folder("preview-golden-model");
        const std::string name(file, std::string(file).size() - 4);
        expectGolden(realModelScene(folder, file, ""), "", "bind-" + name);
    }
}

TEST_F(PreviewGoldenTest, SkinnedthingBendsAtJoint2) {
    if (!std::filesystem::is_directory(kModels)) {
        GTEST_SKIP() << "the show's models are not at " << kModels;
    }
    TempFolder folder("preview-golden-bent");
    const std::string scene = realModelScene(folder, "skinnedthing.lta", "joint2");
    expectGolden(scene, "{00:00:00:100.0;}\n", "skinnedthing-joint2-bent");
    const QImage bent(QString::fromStdString((kGoldens / "skinnedthing-joint2-bent.png").string()));
    const QImage still(QString::fromStdString((kGoldens / "bind-skinnedthing.png").string()));
    EXPECT_GT(wrongPixels(bent, still), 100) << "the bend shows";
}

TEST_F(PreviewGoldenTest, TheDemoSceneWithToblinsHeadTurnedAndPacketsForMissingParts) {
    const std::string stage = (kDemo / "stage.ssf").string();
    // The demo's puppets stand far from its camera: a bigger picture shows the head.
    expectGolden(stage, "", "demo", "480x360");
    expectGolden(stage, "{00:00:00:100.0;}\n", "demo-toblin-head-turned", "480x360");
    // Puppet 5 and Toblin's joint 77 are not in the scene: the picture stays as it was.
    expectGolden(stage, "{00:05:00:100.0;01:00:77:100.0;}\n", "demo", "480x360");
    const QImage turned(
        QString::fromStdString((kGoldens / "demo-toblin-head-turned.png").string()));
    const QImage still(QString::fromStdString((kGoldens / "demo.png").string()));
    EXPECT_GT(wrongPixels(turned, still), 3) << "the turn shows";
}

}  // namespace
