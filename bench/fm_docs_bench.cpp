// Costs of the file manager's two heavy reads, each against the bare work underneath it, measured
// in one run so that the ratio holds on a busy machine:
//   1. ScanModel on a generated 50 MB model text, against a plain read of the same bytes
//      (goal: at most 3x);
//   2. clsRGM::Load, clsSSF::Load and clsRGD::Load of files of about 4 MB (32767 joints, puppets
//      and scenes), each against libxml2 parsing the same file alone (goal: at most 1.5x).
// Each figure is the median of several rounds after one unmeasured run of each side, on the wall
// clock and on the thread's CPU clock (the CPU ratio holds also while other work shares the CPUs).
// Nothing is asserted.
#include <fcntl.h>
#include <libxml/parser.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/largest_puppet.h"
#include "filemanager/common/model_scan.h"
#include "filemanager/common/paths.h"
#include "filemanager/rgd/rgd_document.h"
#include "filemanager/rgm/rgm_document.h"
#include "filemanager/ssf/ssf_document.h"

namespace {

using namespace toblins;

// The times of one run of a piece of work: on the wall clock, and on the thread's CPU clock
// (which leaves out the time the thread waited for a CPU on a busy machine).
struct Times {
    double wall = 0.0;
    double cpu = 0.0;
};

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

Times timeOnce(const std::function<void()>& work) {
    const double cpuStart = threadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    work();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            threadCpuSeconds() - cpuStart};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The median times (wall and CPU) of each of two pieces of work, run in alternation so that a
// disturbance of the machine falls on both alike, after one unmeasured run of each (page cache,
// heap and libxml2's tables warm for both). `settle` runs untimed before every run: it drops what
// the previous run left, so no run pays for the one before it.
std::pair<Times, Times> medianTimes(
    int rounds, const std::function<void()>& first, const std::function<void()>& second,
    const std::function<void()>& settle = [] {}) {
    settle();
    first();
    settle();
    second();
    std::vector<double> firstWall, firstCpu, secondWall, secondCpu;
    for (int i = 0; i < rounds; ++i) {
        settle();
        const Times a = timeOnce(first);
        settle();
        const Times b = timeOnce(second);
        firstWall.push_back(a.wall);
        firstCpu.push_back(a.cpu);
        secondWall.push_back(b.wall);
        secondCpu.push_back(b.cpu);
    }
    return {{median(firstWall), median(firstCpu)}, {median(secondWall), median(secondCpu)}};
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
    const auto [scanTime, readTime] = medianTimes(
        9,
        [&] {
            scan.ScanModel(path);
            names = scan.ModelAnimations().size() + scan.ModelNodes().size();
        },
        [&] { read = plainRead(path); });
    std::printf("ScanModel, %.1f MB model text (%zu names found):\n", bytes / 1e6, names);
    std::printf(
        "  scan %.1f ms (CPU %.1f ms), plain read %.1f ms (CPU %.1f ms, %zu bytes): ratio %.2fx "
        "(CPU %.2fx; goal: at most 3x)\n",
        scanTime.wall * 1e3, scanTime.cpu * 1e3, readTime.wall * 1e3, readTime.cpu * 1e3, read,
        scanTime.wall / readTime.wall, scanTime.cpu / readTime.cpu);
}

// Times `load` (the document's Load, which returns its item count) against libxml2's own parse of
// the same file with the options the DOM layer gives it (xml_dom.cpp): without them the parse
// alone would keep the blank text between elements, which Load never builds, and look slower.
int loadRounds = 9;
constexpr int kDomParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                                 XML_PARSE_NOBLANKS | XML_PARSE_COMPACT;

template <typename Document, typename Count>
void compareLoad(const char* what, const std::string& path, Count count) {
    const auto bytes = std::filesystem::file_size(path);
    std::optional<Document> loaded;
    bool allLoaded = true;
    const auto [loadTime, parseTime] = medianTimes(
        loadRounds,
        [&] {
            loaded.emplace();
            allLoaded = loaded->Load(path) && allLoaded;
        },
        [&] {
            xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, kDomParseOptions);
            xmlFreeDoc(doc);
        },
        [&] {
            // The loaded document's end is its owner's business, not Load's. glibc merges the
            // small blocks a run freed at the next large request, which would be the next run's
            // (often the other side's): one large request here merges them untimed.
            loaded.reset();
            void* volatile large = std::malloc(4096);
            std::free(large);
        });
    loaded.emplace();
    loaded->Load(path);
    std::printf("%s, %d items (%.1f MB), median of %d%s:\n", what, count(*loaded), bytes / 1e6,
                loadRounds, allLoaded ? "" : " (A LOAD FAILED)");
    std::printf(
        "  load %.1f ms (CPU %.1f ms), libxml2 parse alone %.1f ms (CPU %.1f ms): ratio %.2fx "
        "(CPU %.2fx; goal: at most 1.5x)\n",
        loadTime.wall * 1e3, loadTime.cpu * 1e3, parseTime.wall * 1e3, parseTime.cpu * 1e3,
        loadTime.wall / parseTime.wall, loadTime.cpu / parseTime.cpu);
}

void benchRgmLoad(const std::filesystem::path& folder) {
    clsRGM rgm = bench::largestPuppet((folder / "models" / "Centipede.ltb").string());
    const std::string path = (folder / "puppet.rgm").string();
    if (!rgm.Save(path)) {
        std::printf("RGM load: cannot write %s\n", path.c_str());
        return;
    }
    compareLoad<clsRGM>("clsRGM::Load", path, [](clsRGM& rgm) { return rgm.NumJoints(); });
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
    compareLoad<clsSSF>("clsSSF::Load", path, [](clsSSF& ssf) { return ssf.NumPuppets(); });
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
    compareLoad<clsRGD>("clsRGD::Load", path, [](clsRGD& rgd) { return rgd.NumScenes(); });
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
