// The editors' unsaved-work check on the largest RGM document (32,767 joints), which runs after
// every key or mouse release in the window. Two forms, measured in one run:
//   - the former form: the document saved to a temporary file, read back and compared with the
//     text of the last save;
//   - the form in use (clsSavedCopy): the document in memory compared with its copy of the last
//     save, once unchanged (every field compared) and once with its last joint changed.
// Prints the median times on the wall clock and the thread's CPU clock (goal: at most 5 ms).
// Nothing is asserted.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/largest_puppet.h"
#include "filemanager/common/saved_copy.h"
#include "filemanager/rgm/rgm_document.h"

namespace {

using namespace toblins;

constexpr int kRounds = 21;

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs `check` kRounds times after one unmeasured run and prints its median times.
void report(const char* what, const std::function<bool()>& check) {
    const bool answer = check();
    std::vector<double> wall, cpu;
    for (int i = 0; i < kRounds; ++i) {
        const double cpuStart = threadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        check();
        wall.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpu.push_back(threadCpuSeconds() - cpuStart);
    }
    std::printf("  %-48s %8.3f ms (CPU %8.3f ms), changed: %s\n", what, median(wall) * 1e3,
                median(cpu) * 1e3, answer ? "yes" : "no");
}

clsRGM largestPuppet() {
    return bench::largestPuppet("/shows/models/Centipede.ltb");
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

int main() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fm-unsaved-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string path = pattern + "/saved.rgm";
    const clsRGM rgm = largestPuppet();
    if (!rgm.Save(path)) {
        std::printf("cannot write %s\n", path.c_str());
        return 1;
    }
    const std::string savedText = readFile(path);
    clsSavedCopy<clsRGM> copy;
    copy.Take(&rgm);
    clsRGM changed = rgm;
    changed.Joints(changed.NumJoints() - 1).Max = "45.0";

    std::printf("Unsaved-work check, RGM of %d joints (%.1f MB saved), median of %d:\n",
                rgm.NumJoints(), static_cast<double>(savedText.size()) / 1e6, kRounds);
    report("former: save to a file, read back, compare",
           [&] { return !rgm.Save(path) || readFile(path) != savedText; });
    report("in memory, unchanged", [&] { return copy.Differs(&rgm); });
    report("in memory, last joint changed", [&] { return copy.Differs(&changed); });
    std::filesystem::remove_all(pattern);
    return 0;
}
