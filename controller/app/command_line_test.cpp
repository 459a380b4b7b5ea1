// The start-up options: which lines choose the window, the headless session, the help, and which
// are refused with a reason.
#include "controller/app/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace gantrix {
namespace {

using Mode = CommandLine::Mode;

struct LineCase {
    std::vector<std::string> arguments;
    Mode mode;
    std::string setting;
    std::string host;
    uint16_t port;
};

TEST(CommandLine, AcceptedLines) {
    const LineCase cases[] = {
        {{}, Mode::window, "", "", 0},
        {{"show.gxs"}, Mode::window, "show.gxs", "", 0},
        {{"--headless", "show.gxs"}, Mode::headless, "show.gxs", "", 0},
        {{"show.gxs", "--headless"}, Mode::headless, "show.gxs", "", 0},
        {{"--headless", "a/b.gxs", "--server", "stage-pc:6100"},
         Mode::headless,
         "a/b.gxs",
         "stage-pc",
         6100},
        {{"--server", "10.0.0.2:1", "--headless", "x.gxs"}, Mode::headless, "x.gxs", "10.0.0.2", 1},
        {{"--help"}, Mode::help, "", "", 0},
        {{"--headless", "-h"}, Mode::help, "", "", 0},
    };
    for (const LineCase& c : cases) {
        std::string joined;
        for (const std::string& a : c.arguments) joined += a + " ";
        SCOPED_TRACE(joined);
        const CommandLine line = parseCommandLine(c.arguments);
        EXPECT_EQ(line.mode, c.mode) << line.error;
        EXPECT_EQ(line.settingPath, c.setting);
        EXPECT_EQ(line.serverGiven, !c.host.empty());
        EXPECT_EQ(line.serverHost, c.host);
        EXPECT_EQ(line.serverPort, c.port);
    }
}

TEST(CommandLine, ASettingPathIsMadeAbsoluteSoThatItsFolderIsNeverEmpty) {
    const std::string here = std::filesystem::current_path().string();
    EXPECT_EQ(absoluteSettingPath("show.gxs"), here + "/show.gxs");
    EXPECT_EQ(absoluteSettingPath("a/b.gxs"), here + "/a/b.gxs");
    EXPECT_EQ(absoluteSettingPath("/shows/a/b.gxs"), "/shows/a/b.gxs");
}

TEST(CommandLine, RefusedLinesSayWhy) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--headless"}, "--headless needs a setting file"},
        {{"--headless", "a.gxs", "--server"}, "--server needs HOST:PORT"},
        {{"--headless", "a.gxs", "--server", "host"}, "not a server HOST:PORT"},
        {{"--headless", "a.gxs", "--server", "host:0"}, "not a server HOST:PORT"},
        {{"--headless", "a.gxs", "--server", "host:65536"}, "not a server HOST:PORT"},
        {{"--headless", "a.gxs", "--server", "host:6x"}, "not a server HOST:PORT"},
        {{"--headless", "a.gxs", "--server", ":6000"}, "not a server HOST:PORT"},
        {{"--headless", "a.gxs", "b.gxs"}, "only one setting file"},
        {{"a.gxs", "--server", "h:1"}, "--server is for --headless only"},
        {{"--loud"}, "unknown option --loud"},
    };
    for (const auto& [arguments, reason] : cases) {
        SCOPED_TRACE(reason);
        const CommandLine line = parseCommandLine(arguments);
        EXPECT_EQ(line.mode, Mode::invalid);
        EXPECT_EQ(line.error.rfind(reason, 0), 0u) << line.error;
    }
}

}  // namespace
}  // namespace gantrix
