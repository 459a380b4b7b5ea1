// Costs of the file manager's two heavy reads, each against the bare work underneath it, measured
// in one run so that the ratio holds on a busy machine:
//   1. ScanModel on a generated 50 MB model text, against a plain read of the same bytes
//      (goal: at most 3x);
//   2. clsRGM::Load, clsSSF::Load and clsRGD::Load of files of about 4 MB (32767 joints, puppets
//      and scenes), each against libxml2 parsing the same file alone (goal: at most 1.5x).
// Each figure is the best of several rounds (the least disturbed one). Nothing is asserted.
#include <fcntl.h>
#include <libxml/parser.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "filemanager/common/model_scan.h"
#include "filemanager/common/paths.h"
#include "filemanager/rgd/rgd_document.h"
#include "filemanager/rgm/rgm_document.h"
#include "filemanager/ssf/ssf_document.h"

namespace {

using namespace toblins;

// The best time of each of two pieces of work, run in alternation so that a disturbance of the
// machine falls on both alike.
std::pair<double, double> bestSeconds(int rounds, const std::function<void()>& first,
                                      const std::function<void()>& second) {
    auto time = [](const std::function<void()>& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    double bestFirst = 1e30;
    double bestSecond = 1e30;
    for (int i = 0; i < rounds; ++i) {
        bestFirst = std::min(bestFirst, time(first));
        bestSecond = std::min(bestSecond, time(second));
    }
    return {bestFirst, bestSecond};
}

// A model text in the engine's layout, with the command section at the end (as some exporters
// write it) so that both searches of the scan cross the whole file: the worst case.
void writeModel(const std::string& path, std::size_t targetBytes) {
    std::ofstream out(path, std::ios::binary);
    out << "\n(file-info\n\t(filename \"generated.lta\" ))\n(hierarchy \"Scene Root\"\n\t(children "
           "(\n"
           "\t\t(transform \"joint1\"\n\t\t\t(matrix (\n\t\t\t\t(1.000000 0.000000 0.000000 "
           "0.000000 )))))))\n(shape \"pSphereShape1\"\n\t(geometry\n\t\t(mesh \"pSphereShape1\"\n"
           "\t\t\t(vertex (\n";
    std::size_t written = 0;
    char line[128];
    for (unsigned i = 0; written < targetBytes; ++i) {
        const int n = std::snprintf(line, sizeof line, "\t\t\t\t(%f %f %f )\n", (i % 1000) * 0.125,
                                    (i % 777) * -0.5, (i % 91) * 2.25);
        out.write(line, n);
        written += static_cast<std::size_t>(n);
    }
    out << "\t\t\t))))))\n(on-load-cmds (\n\t(anim-bindings (\n";
    for (const char* name : {"base_anim", "walk", "run", "wave"}) {
        out << "\t\t(anim-binding\n\t\t\t(name \"" << name
            << "\" )\n\t\t\t(dims\n\t\t\t\t(4.800000 4.900000 4.800000 ))\n"
               "\t\t\t(interp-time 200 ))\n";
    }
    out << "\t))\n\t(set-node-flags (\n";
    for (int i = 1; i <= 40; ++i) {
        out << "\t\t(\"joint" << i << "\" 0 )\n";
    }
    out << "\t))\n\t(set-command-string \"\" ))\n";
}

std::size_t plainRead(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    static char buffer[1 << 16];
    std::size_t total = 0;
    ssize_t count;
    while ((count = read(fd, buffer, sizeof buffer)) > 0) {
        total += static_cast<std::size_t>(count);
    }
    close(fd);
    return total;
}

void benchScan(const std::filesystem::path& folder) {
    const std::string path = (folder / "generated.lta").string();
    writeModel(path, 50u * 1000 * 1000);
    const auto bytes = std::filesystem::file_size(path);
    plainRead(path);  // into the page cache for both sides

    clsModelScan scan;
    std::size_t names = 0;
    std::size_t read = 0;
    const auto [scanTime, readTime] = bestSeconds(
        9,
        [&] {
            scan.ScanModel(path);
            names = scan.ModelAnimations().size() + scan.ModelNodes().size();
        },
        [&] { read = plainRead(path); });
    std::printf("ScanModel, %.1f MB model text (%zu names found):\n", bytes / 1e6, names);
    std::printf("  scan %.1f ms, plain read %.1f ms (%zu bytes): ratio %.2fx (goal: at most 3x)\n",
                scanTime * 1e3, readTime * 1e3, read, scanTime / readTime);
}

// Times `load` (the document's Load, which returns its item count) against libxml2's own parse of
// the same file.
int loadRounds = 9;

void compareLoad(const char* what, const std::string& path, const std::function<int()>& load) {
    const auto bytes = std::filesystem::file_size(path);
    int items = 0;
    const auto [loadTime, parseTime] = bestSeconds(
        loadRounds, [&] { items = load(); },
        [&] {
            xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
            xmlFreeDoc(doc);
        });
    std::printf("%s, %d items (%.1f MB):\n", what, items, bytes / 1e6);
    std::printf("  load %.1f ms, libxml2 parse alone %.1f ms: ratio %.2fx (goal: at most 1.5x)\n",
                loadTime * 1e3, parseTime * 1e3, loadTime / parseTime);
}

void benchRgmLoad(const std::filesystem::path& folder) {
    clsRGM rgm;
    rgm.SetName("Centipede");
    rgm.SetModel((folder / "models" / "Centipede.ltb").string());
    for (int i = 0; i < 32767; ++i) {
        clsJoint joint;
        joint.Node = "segment" + std::to_string(i);
        joint.Min = "-90.0";
        joint.Max = "90.0";
        joint.VectorX = "1.0";
        joint.VectorY = "0.0";
        joint.VectorZ = "0.0";
        joint.Action = i % 2 ? "rotate" : "translate";
        joint.Description = "rotate segment" + std::to_string(i);
        rgm.AddJoint(joint);
    }
    const std::string path = (folder / "puppet.rgm").string();
    if (!rgm.Save(path)) {
        std::printf("RGM load: cannot write %s\n", path.c_str());
        return;
    }
    compareLoad("clsRGM::Load", path, [&] {
        clsRGM loaded;
        loaded.Load(path);
        return loaded.NumJoints();
    });
}

void benchSsfLoad(const std::filesystem::path& folder) {
    clsSSF ssf;
    ssf.SetWorld("worlds\\stage.dat");
    ssf.SetMainCamera("front");
    for (int i = 0; i < 32767; ++i) {
        clsPuppet puppet;
        puppet.RGM = "puppets\\centipede" + std::to_string(i) + ".rgm";
        puppet.PositionX = std::to_string(i % 100) + ".5";
        puppet.PositionY = "-12.25";
        puppet.ScaleZ = "1.5";
        puppet.OrientationY = std::to_string(i % 360) + ".0";
        ssf.AddPuppet(puppet);
    }
    const std::string path = (folder / "scene.ssf").string();
    if (!ssf.Save(path)) {
        std::printf("SSF load: cannot write %s\n", path.c_str());
        return;
    }
    compareLoad("clsSSF::Load", path, [&] {
        clsSSF loaded;
        loaded.Load(path);
        return loaded.NumPuppets();
    });
}

void benchRgdLoad(const std::filesystem::path& folder) {
    clsRGD rgd;
    rgd.SetTitle("The long play");
    for (int i = 0; i < 32767; ++i) {
        clsScene scene;
        scene.Name = "Act " + std::to_string(i / 100) + ", scene " + std::to_string(i % 100) +
                     ": the centipede crosses the stage";
        scene.SSF =
            "scenes\\act" + std::to_string(i / 100) + "\\scene" + std::to_string(i % 100) + ".ssf";
        rgd.AddScene(scene);
    }
    const std::string path = (folder / "play.rgd").string();
    if (!rgd.Save(path)) {
        std::printf("RGD load: cannot write %s\n", path.c_str());
        return;
    }
    compareLoad("clsRGD::Load", path, [&] {
        clsRGD loaded;
        loaded.Load(path);
        return loaded.NumScenes();
    });
}

}  // namespace

// --loads [ROUNDS [rgm|ssf|rgd]]: only the document loads (all three or the one named), ROUNDS
// times each (for a profiler).
int main(int argc, char** argv) {
    std::string pattern = (std::filesystem::temp_directory_path() / "fm-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path folder = pattern;
    const bool loadsOnly = argc > 1 && std::string(argv[1]) == "--loads";
    if (loadsOnly && argc > 2)
        loadRounds = std::max(1, std::atoi(argv[2]));
    if (!loadsOnly)
        benchScan(folder);
    ClearBaseFolder();
    SetBaseFolderFrom((folder / "puppet.rgm").string());
    const std::string only = loadsOnly && argc > 3 ? argv[3] : "";
    if (only.empty() || only == "rgm")
        benchRgmLoad(folder);
    if (only.empty() || only == "ssf")
        benchSsfLoad(folder);
    if (only.empty() || only == "rgd")
        benchRgdLoad(folder);
    ClearBaseFolder();
    std::filesystem::remove_all(folder);
    xmlCleanupParser();
    return 0;
}
