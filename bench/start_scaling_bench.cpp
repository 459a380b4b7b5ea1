// How the start scales with the parts of a scene that share one label: one puppet whose model
// has 1,000, 10,000 and 50,000 joints, all described "Turn". For each size, the naming of the
// scene's targets (read and named in this process) and the real headless program's start, from
// its launch to "Session started". The per-part figure stays flat when the start is linear.
// Nothing is asserted.
//
//   start_scaling_bench [PARTS]...     (default 1000 10000 50000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "controller/engine/testing/udp_receiver.h"
#include "controller/session/scene_target_names.h"
#include "tools/testing/child_process.h"
#include "tools/testing/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;
using gantrix::test_services::readFile;
using gantrix::test_services::TempFolder;

// A show whose one puppet has `parts` joints of one label, sending to 127.0.0.1:`port`.
void writeShow(const TempFolder& folder, int parts, int port) {
    std::string rgm = R"(<rgm name="Bob" type="model" model="" texture="" icon="">)";
    for (int id = 0; id < parts; ++id)
        rgm += R"(<joint id=")" + std::to_string(id) +
               R"(" node="n" min="0" max="1" vector="0,1,0" action="rotate" desc="Turn"/>)";
    folder.write("bob.rgm", rgm + "</rgm>");
    folder.write("show.ssf",
                 R"(<scene world="w" maincamera="0" nickname="n" server="127.0.0.1" port=")" +
                     std::to_string(port) +
                     R"("><puppet id="0" rgm="..\\rez\\bob.rgm" position="0,0,0" )"
                     R"(scale="1,1,1" orientation="0,0,0"/></scene>)");
    folder.write("show.gxs", "<?xml version=\"1.0\"?>\n<gxs><scene file=\"show.ssf\"/></gxs>\n");
}

double secondsSince(Clock::time_point begin) {
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

// Seconds from the program's launch to its "Session started"; negative when it never came.
double programStart(const TempFolder& folder) {
    gantrix::test_services::ChildProcess gantrix("start-bench");
    const auto begin = Clock::now();
    if (!gantrix.spawn({GANTRIX_PROGRAM, "--headless", folder.file("show.gxs")}))
        return -1;
    const std::string output = gantrix.folder() + "/output.log";
    while (readFile(output).find("Session started") == std::string::npos) {
        if (!gantrix.alive() || secondsSince(begin) > 600)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return secondsSince(begin);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {1000, 10000, 50000};
    TempFolder state("start-bench-state");
    setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    unsetenv("DISPLAY");
    setenv("JACK_NO_START_SERVER", "1", 1);
    gantrix::testing::UdpReceiver renderer;
    std::printf("%8s %14s %14s %16s %16s\n", "parts", "naming ms", "naming us/part",
                "program start s", "start us/part");
    for (const int parts : sizes) {
        TempFolder folder("start-bench");
        writeShow(folder, parts, renderer.port());
        const auto begin = Clock::now();
        const auto names = gantrix::sceneTargetNames(folder.file("show.ssf"), folder.path());
        const double naming = secondsSince(begin);
        const double start = programStart(folder);
        std::printf("%8d %14.1f %14.2f %16.3f %16.2f  (%zu addresses)\n", parts, naming * 1e3,
                    naming * 1e6 / parts, start, start * 1e6 / parts, names->size());
    }
    return 0;
}
