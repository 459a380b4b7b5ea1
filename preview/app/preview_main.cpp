// gantrix-preview: the puppet preview, a stand-in for the renderer.
//
//   gantrix-preview SCENE.ssf [--listen [HOST:]PORT] [--osc [HOST:]PORT]
//   gantrix-preview SCENE.ssf --png FILE [--size WxH] [--packets FILE]
//   gantrix-preview SCENE.ssf --gl-png FILE [--size WxH] [--packets FILE]
#include <QApplication>
#include <QFileInfo>
#include <QImage>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "preview/app/preview_window.h"
#include "preview/live/packet_receiver.h"
#include "preview/scene/packets.h"
#include "preview/scene/render.h"
#include "preview/scene/scene.h"
#include "startup/start_options.h"

namespace {

const char* const kProgram = "gantrix-preview";
const char* const kUsage =
    "usage: gantrix-preview SCENE.ssf [--listen [HOST:]PORT] [--osc [HOST:]PORT]\n"
    "       gantrix-preview SCENE.ssf --png FILE [--size WxH] [--packets FILE]\n"
    "       gantrix-preview SCENE.ssf --gl-png FILE [--size WxH] [--packets FILE]\n"
    "       gantrix-preview --help | --version\n"
    "  Without --png: a window that receives the controller's packets on --listen (a free\n"
    "  port when not given, printed on the standard output) and its OSC bundles on --osc,\n"
    "  on 127.0.0.1 unless HOST is given, and draws the scene's puppets as they move.\n"
    "  --png draws the puppets from the scene's main camera into the PNG picture FILE\n"
    "  (default size 960x720) and exits: at their modelled pose, or as the packets in the\n"
    "  --packets FILE (one packet per line, as the packet log writes them) leave them.\n"
    "  --gl-png draws the same picture with the window's OpenGL drawing (needs a display).\n";

// Reads WIDTHxHEIGHT and leaves both outputs untouched on failure, so the caller's defaults
// survive.
bool parseSize(const std::string& text, int& width, int& height) {
    int w = 0;
    int h = 0;
    char x = 0;
    char rest = 0;
    // The fourth conversion is there only to catch trailing text: "960x720" fills three items and
    // passes, while "960x720p" fills four and is refused. Each side must lie within 1 to 8192.
    if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || x != 'x' || w < 1 ||
        h < 1 || w > 8192 || h > 8192) {
        return false;
    }
    width = w;
    height = h;
    return true;
}

// "[HOST:]PORT"; the host is the local address when not given.
bool parseEndpoint(const std::string& text, std::string& host, uint16_t& port) {
    // The split is at the last colon, so "9000" has no host part and gets the local address, while
    // "stage:9000" gives "stage" and 9000.
    const std::size_t colon = text.rfind(':');
    host = colon == std::string::npos ? gantrix::preview::kLocalHost : text.substr(0, colon);
    const std::string number = colon == std::string::npos ? text : text.substr(colon + 1);
    char* end = nullptr;
    const long value = std::strtol(number.c_str(), &end, 10);
    // An empty number ("host:"), trailing text ("90a"), a port outside 1 to 65535 and an empty
    // host (":9000") are all refused. Port 0 is therefore never a parsed result, which lets main
    // use 0 to mean "not given". On failure the host may already be overwritten, but the port is
    // not.
    if (number.empty() || *end != '\0' || value < 1 || value > 65535 || host.empty()) {
        return false;
    }
    port = static_cast<uint16_t>(value);
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace gantrix::preview;
    // Only the program's own parsing works on this filtered list; QApplication below still gets
    // the full argc and argv.
    const std::vector<std::string> arguments =
        program_start::withoutToolkitOptions(program_start::argumentsOf(argc, argv));
    // Answered before anything else is checked, so a request handled here needs neither a scene
    // nor a display.
    if (auto status = program_start::answer(program_start::firstRequest(arguments), kProgram,
                                            kUsage, std::cout)) {
        return *status;
    }
    std::string scenePath;
    std::string pngPath;
    std::string glPngPath;
    std::string packetsPath;
    std::string listenHost = kLocalHost;
    uint16_t listenPort = 0;
    std::string oscHost = kLocalHost;
    uint16_t oscPort = 0;
    int width = 960;
    int height = 720;
    // An option takes the argument after it as its value by advancing i, whatever that value looks
    // like: "--png --size" makes "--size" the file name. An option standing last has no value,
    // falls past the option branches and ends in the "takes a value" refusal.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--png" && hasValue) {
            pngPath = arguments[++i];
        } else if (argument == "--gl-png" && hasValue) {
            glPngPath = arguments[++i];
        } else if (argument == "--packets" && hasValue) {
            packetsPath = arguments[++i];
        } else if (argument == "--size" && hasValue) {
            if (!parseSize(arguments[++i], width, height)) {
                return program_start::refuse(kProgram, "--size takes WxH, as 960x720", kUsage,
                                             std::cerr);
            }
        } else if ((argument == "--listen" || argument == "--osc") && hasValue) {
            // The reference argument still names the option after i has moved on to the value, so
            // the message below quotes the right one.
            const bool osc = argument == "--osc";
            if (!parseEndpoint(arguments[++i], osc ? oscHost : listenHost,
                               osc ? oscPort : listenPort)) {
                return program_start::refuse(kProgram, argument + " takes [HOST:]PORT, as 9000",
                                             kUsage, std::cerr);
            }
        } else if (!argument.empty() && argument[0] != '-' && scenePath.empty()) {
            scenePath = argument;
        } else if (argument.size() > 1 && argument[0] == '-') {
            // Separates a known option that came last, and so lacks its value, from one that does
            // not exist.
            const bool known = argument == "--png" || argument == "--gl-png" ||
                               argument == "--packets" || argument == "--size" ||
                               argument == "--listen" || argument == "--osc";
            return program_start::refuse(
                kProgram, known ? argument + " takes a value" : "unknown option " + argument,
                kUsage, std::cerr);
        } else {
            // Reached by a second scene path, an empty argument or a lone "-".
            return program_start::refuse(kProgram, "unexpected argument '" + argument + "'", kUsage,
                                         std::cerr);
        }
    }
    if (scenePath.empty()) {
        return program_start::refuse(kProgram, "no scene given", kUsage, std::cerr);
    }
    const bool live = pngPath.empty() && glPngPath.empty();
    if (!live && (listenPort != 0 || oscPort != 0)) {
        return program_start::refuse(kProgram, "a picture takes no --listen or --osc", kUsage,
                                     std::cerr);
    }
    // The receiver is started with a single host for both ports. The defaults take part in the
    // comparison, so giving a host to --listen alone while --osc is a bare port is refused too.
    if (oscPort != 0 && oscHost != listenHost) {
        return program_start::refuse(kProgram, "--listen and --osc take the same host", kUsage,
                                     std::cerr);
    }
    if (!pngPath.empty()) {
        // The software picture needs no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);

    PreviewScene scene;
    std::vector<std::string> problems;
    const bool loaded = loadScene(scenePath, scene, problems);
    // Problems are printed even when the scene loads, so a usable scene can still come with
    // messages.
    for (const std::string& problem : problems) {
        std::cerr << kProgram << ": " << problem << "\n";
    }
    if (!loaded) {
        return 1;
    }
    // The packets are applied before the choice of output, so both kinds of picture, and the
    // window as well, start from the pose they leave.
    if (!packetsPath.empty()) {
        std::ifstream in(packetsPath, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        std::string problem;
        if (!in.is_open()) {
            problem = packetsPath + ": cannot be read";
        }
        // An unopened file has already set the problem, and the short circuit then keeps its empty
        // text from being applied as an empty log.
        if (!problem.empty() || !applyPacketLog(text, packetsPath, scene, problem)) {
            std::cerr << kProgram << ": " << problem << "\n";
            return 1;
        }
    }
    // Comes before the OpenGL branch, so when both pictures are asked for only this one is
    // written.
    if (!pngPath.empty()) {
        const Picture picture = renderScene(scene, width, height);
        // QImage wraps the picture's pixels without copying them, so picture must outlive image.
        // The rows are read as 32-bit pixels with no padding: a width of 320 means 1280 bytes a
        // row.
        QImage image(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width,
                     picture.height, QImage::Format_ARGB32);
        if (!image.save(QString::fromStdString(pngPath), "PNG")) {
            std::cerr << kProgram << ": cannot write the picture " << pngPath << "\n";
            return 1;
        }
        return 0;
    }
    if (!glPngPath.empty()) {
        // With no inbox the stage has nothing to receive and stays at the pose the scene has now.
        StageWidget stage(std::move(scene), nullptr);
        stage.setOverlays(false);
        // Fixing the size also replaces the widget's own minimum, so pictures smaller than 320x240
        // are possible.
        stage.setFixedSize(width, height);
        stage.show();
        // Renders the stage at once, without an event loop having to run.
        const QImage image = stage.grabFramebuffer();
        if (image.isNull() || !image.save(QString::fromStdString(glPngPath), "PNG")) {
            std::cerr << kProgram << ": cannot draw or write the picture " << glPngPath << "\n";
            return 1;
        }
        return 0;
    }

    // Declared before the receiver and the window, both of which use it, so it is destroyed after
    // them.
    PacketInbox inbox;
    PacketReceiver receiver(inbox);
    const std::string why = receiver.start(listenHost, listenPort, oscPort);
    if (!why.empty()) {
        std::cerr << kProgram << ": " << why << "\n";
        return 1;
    }
    // The port is asked of the receiver because listenPort is still 0 when the system chose a free
    // one.
    const std::string listening = listenHost + ":" + std::to_string(receiver.packetPort());
    std::cout << "listening on " << listening;
    if (oscPort != 0) {
        std::cout << ", OSC on " << oscHost << ":" << oscPort;
    }
    // The flush lets a program reading this output through a pipe learn the port before the event
    // loop starts.
    std::cout << std::endl;
    PreviewWindow window(std::move(scene), &inbox,
                         QFileInfo(QString::fromStdString(scenePath)).fileName(),
                         QString::fromStdString(listening));
    window.resize(width, height);
    window.show();
    const int status = QApplication::exec();
    // Stopped while the window still exists, because the inbox's wake callback holds a plain
    // pointer to the window's stage.
    receiver.stop();
    return status;
}
