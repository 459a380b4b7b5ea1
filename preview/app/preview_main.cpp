// gantrix-preview: the puppet preview. So far it draws one picture of a scene and exits:
//
//   gantrix-preview SCENE.ssf --png FILE [--size WxH] [--packets FILE]
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "preview/scene/packets.h"
#include "preview/scene/render.h"
#include "preview/scene/scene.h"
#include "startup/start_options.h"

namespace {

const char* const kProgram = "gantrix-preview";
const char* const kUsage =
    "usage: gantrix-preview SCENE.ssf --png FILE [--size WxH] [--packets FILE]\n"
    "  Draws the scene's puppets from the scene's main camera into the PNG picture FILE\n"
    "  (default size 960x720) and exits: at their modelled pose, or as the packets in the\n"
    "  --packets FILE (one packet per line, as the packet log writes them) leave them.\n";

bool parseSize(const std::string& text, int& width, int& height) {
    int w = 0;
    int h = 0;
    char x = 0;
    char rest = 0;
    if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || x != 'x' || w < 1 ||
        h < 1 || w > 8192 || h > 8192) {
        return false;
    }
    width = w;
    height = h;
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace gantrix::preview;
    const std::vector<std::string> arguments = program_start::argumentsOf(argc, argv);
    if (auto status = program_start::answer(program_start::firstRequest(arguments), kProgram,
                                            kUsage, std::cout)) {
        return *status;
    }
    std::string scenePath;
    std::string pngPath;
    std::string packetsPath;
    int width = 960;
    int height = 720;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--png" && hasValue) {
            pngPath = arguments[++i];
        } else if (argument == "--packets" && hasValue) {
            packetsPath = arguments[++i];
        } else if (argument == "--size" && hasValue) {
            if (!parseSize(arguments[++i], width, height)) {
                return program_start::refuse(kProgram, "--size takes WxH, as 960x720", kUsage,
                                             std::cerr);
            }
        } else if (!argument.empty() && argument[0] != '-' && scenePath.empty()) {
            scenePath = argument;
        } else {
            return program_start::refuse(kProgram, "unexpected argument '" + argument + "'", kUsage,
                                         std::cerr);
        }
    }
    if (scenePath.empty()) {
        return program_start::refuse(kProgram, "no scene given", kUsage, std::cerr);
    }
    if (pngPath.empty()) {
        return program_start::refuse(kProgram, "the live window is not built yet: give --png FILE",
                                     kUsage, std::cerr);
    }
    // The offscreen platform: a picture needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);

    PreviewScene scene;
    std::vector<std::string> problems;
    const bool loaded = loadScene(scenePath, scene, problems);
    for (const std::string& problem : problems) {
        std::cerr << kProgram << ": " << problem << "\n";
    }
    if (!loaded) {
        return 1;
    }
    if (!packetsPath.empty()) {
        std::ifstream in(packetsPath, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        std::string problem;
        if (!in.is_open()) {
            problem = packetsPath + ": cannot be read";
        }
        if (!problem.empty() || !applyPacketLog(text, packetsPath, scene, problem)) {
            std::cerr << kProgram << ": " << problem << "\n";
            return 1;
        }
    }
    const Picture picture = renderScene(scene, width, height);
    QImage image(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width,
                 picture.height, QImage::Format_ARGB32);
    if (!image.save(QString::fromStdString(pngPath), "PNG")) {
        std::cerr << kProgram << ": cannot write the picture " << pngPath << "\n";
        return 1;
    }
    return 0;
}
