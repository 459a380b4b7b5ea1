// Main of the window tests: one QApplication for the whole test program, and the controller's
// log, runtime and configuration folders pointed at a temporary folder of this process, so tests
// running in parallel never share a log file, a socket or remembered servers, and never read or
// change the user's own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <filesystem>
#include <string>

#include "tools/testing/temp_folder.h"

int main(int argc, char** argv) {
    // Logs and the debug-output socket of the whole run go to a folder of its own.
    const gantrix::test_services::TempFolder folder("ui-test");
    const std::string state = folder.file("state");
    const std::string runtime = folder.file("runtime");
    const std::string config = folder.file("config");
    std::filesystem::create_directories(state);
    std::filesystem::create_directories(config);
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    if (getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    int result = 0;
    {
        QApplication application(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
