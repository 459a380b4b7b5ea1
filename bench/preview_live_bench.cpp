// preview_live_bench: the live preview window on a private X server (Mesa's software OpenGL when
// the machine has no graphics card), with the nine models of the show in one scene at 960x720:
//   - frame time: one frame drawn and finished, median and 99th percentile (goal: p99 16.7 ms);
//   - packet to pixel: from a renderer packet sent over UDP on 127.0.0.1 to the end of the first
//     frame that drew it, in milliseconds and in frames of 16.7 ms (goal: 2 frames at most);
//   - memory: the process's peak resident memory (goal: 50 MB at most).
// Figures are printed, never asserted.
//
//   preview_live_bench [model folder]   default: the show's models beside the source tree
#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "preview/app/preview_window.h"
#include "preview/live/packet_receiver.h"
#include "preview/model/model_reader.h"
#include "tools/testing/temp_folder.h"
#include "tools/testing/xvfb_server.h"

namespace {

using namespace gantrix::preview;
using Clock = std::chrono::steady_clock;

const char* const kModels[] = {"anteyes.lta",      "antheadnoeyes.lta", "box.lta",
                               "cylinder.lta",     "highpolyshere.lta", "lowpolyshere.lta",
                               "skinnedthing.lta", "teapot.lta",        "wall.lta"};
constexpr int kSkinned = 6;  // skinnedthing's place: it gets the joint the packets move

long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stol(line.substr(std::string(field).size()));
        }
    }
    return -1;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

// The nine models in a row, each scaled to about 40 units, seen from the front.
std::string writeScene(const gantrix::test_services::TempFolder& folder,
                       const std::filesystem::path& models) {
    std::string puppets;
    int place = 0;
    for (const char* file : kModels) {
        Model model;
        LtaError error;
        if (!readModel((models / file).string(), model, error)) {
            std::fprintf(stderr, "%s\n", error.message().c_str());
            continue;
        }
        Vec3 low{1e30f, 1e30f, 1e30f};
        Vec3 high{-1e30f, -1e30f, -1e30f};
        for (const Vec3& v : model.vertices) {
            low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
            high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
        }
        const float scale = 40.0f / std::max(length(high - low), 1e-3f);
        const Vec3 centre = (low + high) * 0.5f;
        std::filesystem::copy_file(models / file, folder.file(file));
        const std::string name(file, std::string(file).size() - 4);
        const std::string joint =
            place == kSkinned ? "<joint id=\"0\" node=\"joint2\" min=\"-90.0\" max=\"90.0\" "
                                "vector=\"0.0,0.0,1.0\" action=\"rotate\" desc=\"Bend\"/>"
                              : "";
        folder.write(name + ".rgm", "<rgm name=\"" + name + "\" type=\"model\" model=\"" + name +
                                        ".ltb\" texture=\"\" icon=\"\">" + joint + "</rgm>");
        char placement[256];
        std::snprintf(placement, sizeof placement,
                      "position=\"%f,%f,%f\" scale=\"%f,%f,%f\" orientation=\"0.0,20.0,0.0\"",
                      (place - 4) * 50.0f - centre.x * scale, -centre.y * scale, -centre.z * scale,
                      scale, scale, scale);
        puppets += "<puppet id=\"" + std::to_string(place) + "\" rgm=\"" + name + ".rgm\" " +
                   placement + "/>";
        ++place;
    }
    return folder.write("row.ssf",
                        "<scene world=\"w\" maincamera=\"0\" nickname=\"n\" server=\"127.0.0.1\" "
                        "port=\"6000\">" +
                            puppets +
                            "<camera id=\"0\" name=\"Front\" position=\"0.0,30.0,-330.0\" "
                            "orientation=\"5.0,0.0,0.0\"/></scene>");
}

}  // namespace

int main(int argc, char* argv[]) {
    const std::filesystem::path models = argc > 1 ? argv[1] : GANTRIX_SHARED_MODELS;
    gantrix::test_services::XvfbServer xvfb;
    if (!xvfb.running()) {
        std::fprintf(stderr, "no X server: %s\n", xvfb.error().c_str());
        return 1;
    }
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication application(argc, argv);
    const long baseKb = statusKb("VmRSS:");

    gantrix::test_services::TempFolder folder("preview-live-bench");
    PreviewScene scene;
    std::vector<std::string> problems;
    if (!loadScene(writeScene(folder, models), scene, problems)) {
        std::fprintf(stderr, "the scene could not be read\n");
        return 1;
    }
    std::size_t triangles = 0;
    for (const PuppetView& puppet : scene.puppets) triangles += puppet.model.triangles.size();

    PacketInbox inbox;
    PacketReceiver receiver(inbox);
    if (const std::string why = receiver.start(kLocalHost, 0, 0); !why.empty()) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    PreviewWindow window(std::move(scene), &inbox, "row.ssf", "bench");
    window.show();
    StageWidget& stage = *window.stage();
    window.resize(960, 720 + (window.height() - stage.height()));
    stage.setFixedSize(960, 720);
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1000) QApplication::processEvents();

    // Frame time: a frame drawn into the widget's buffer and read back, so that the renderer
    // has surely finished it (the read-back of 960x720 pixels is counted too: an upper bound).
    std::vector<double> frames;
    for (int i = 0; i < 300; ++i) {
        const auto start = Clock::now();
        const QImage frame = stage.grabFramebuffer();
        frames.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (frame.isNull()) {
            std::fprintf(stderr, "no frame drawn\n");
            return 1;
        }
    }
    std::printf("renderer: %s\n", reinterpret_cast<const char*>([&] {
                    stage.makeCurrent();
                    return QOpenGLContext::currentContext()->functions()->glGetString(GL_RENDERER);
                }()));
    stage.doneCurrent();
    std::printf(
        "frame with read-back, %zu puppets, %zu triangles, 960x720: median %.2f ms, p99 %.2f ms "
        "(goal p99 <= 16.7 ms)\n",
        window.stage()->scene().puppets.size(), triangles, percentile(frames, 0.5),
        percentile(frames, 0.99));

    // Packet to pixel: the window's own 16 ms frame timer takes the packet.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(receiver.packetPort());
    inet_pton(AF_INET, kLocalHost, &to.sin_addr);
    std::vector<double> latencies;
    uint64_t sent = 0;
    Clock::time_point sentAt;
    Clock::time_point drawnAt;
    bool drawn = false;
    QObject::connect(&stage, &StageWidget::frameDrawn, [&] {
        if (!drawn && stage.packetsShown() >= sent) {
            stage.makeCurrent();
            QOpenGLContext::currentContext()->functions()->glFinish();
            drawnAt = Clock::now();
            drawn = true;
        }
    });
    for (int i = 0; i < 100; ++i) {
        char packet[64];
        std::snprintf(packet, sizeof packet, "{00:%02d:00:%.1f;}", kSkinned,
                      static_cast<double>((i * 37) % 200 - 100));
        drawn = false;
        ++sent;
        sentAt = Clock::now();
        ::sendto(fd, packet, std::strlen(packet) + 1, 0, reinterpret_cast<sockaddr*>(&to),
                 sizeof to);
        QElapsedTimer wait;
        wait.start();
        while (!drawn && wait.elapsed() < 1000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (drawn) {
            latencies.push_back(
                std::chrono::duration<double, std::milli>(drawnAt - sentAt).count());
        }
        // The next packet at an unrelated moment of the frame.
        QElapsedTimer gap;
        gap.start();
        while (gap.elapsed() < 7 + (i * 5) % 17) QApplication::processEvents();
    }
    ::close(fd);
    if (!latencies.empty()) {
        std::printf(
            "packet to pixel (%zu packets): median %.2f ms (%.2f frames), p99 %.2f ms "
            "(%.2f frames) (goal <= 2 frames of 16.7 ms)\n",
            latencies.size(), percentile(latencies, 0.5), percentile(latencies, 0.5) / 16.7,
            percentile(latencies, 0.99), percentile(latencies, 0.99) / 16.7);
    }
    std::printf(
        "memory: peak resident %.1f MB, of which %.1f MB before the scene (Qt and the "
        "X connection) (goal <= 50 MB)\n",
        statusKb("VmHWM:") / 1024.0, baseKb / 1024.0);
    receiver.stop();
    return 0;
}
