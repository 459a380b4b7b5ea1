// Main of the window tests: one QApplication for the whole test program, and the controller's
// log and runtime folders pointed at a temporary folder of this process, so tests running in
// parallel never share a log file or a socket.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    char pattern[] = "/tmp/gantrix-ui-test-XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (folder == nullptr)
        return 2;
    const std::string state = std::string(folder) + "/state";
    const std::string runtime = std::string(folder) + "/runtime";
    std::filesystem::create_directories(state);
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    if (getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    int result = 0;
    {
        QApplication application(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}
