// The answers every program gives before it starts: which arguments the window toolkit takes out,
// which request comes first, and the texts and statuses of the answers.
#include "startup/start_options.h"

#include <gtest/gtest.h>

#include <sstream>

namespace program_start {
namespace {

using Arguments = std::vector<std::string>;

TEST(StartOptionsTest, TheToolkitsOwnOptionsAreTakenOutWithTheirValues) {
    const struct {
        Arguments given;
        Arguments left;
    } cases[] = {
        {{"show.gxs"}, {"show.gxs"}},
        {{"-style", "fusion", "show.gxs"}, {"show.gxs"}},
        {{"--platform", "offscreen", "--headless"}, {"--headless"}},
        {{"-style=fusion", "-reverse", "--widgetcount"}, {}},
        {{"-qmljsdebugger=port:1234", "-display", ":3"}, {}},
        // A value option at the end has no value: it stays, to be refused as unknown.
        {{"show.gxs", "-style"}, {"show.gxs", "-style"}},
        // Names that merely begin like a toolkit option are ours to judge.
        {{"--styles", "-platformx", "x", "-reverse=1"},
         {"--styles", "-platformx", "x", "-reverse=1"}},
        {{"-", "--", "--server", "h:1"}, {"-", "--", "--server", "h:1"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(withoutToolkitOptions(c.given), c.left) << testing::PrintToString(c.given);
    }
}

TEST(StartOptionsTest, TheFirstOfHelpAndVersionDecides) {
    const struct {
        Arguments given;
        Request request;
    } cases[] = {
        {{}, Request::none},
        {{"show.gxs", "--headless"}, Request::none},
        {{"--version"}, Request::version},
        {{"-h"}, Request::help},
        {{"--bogus", "--help", "--version"}, Request::help},
        {{"--version", "--help"}, Request::version},
        {{"-help", "-version", "--versions"}, Request::none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(firstRequest(c.given), c.request) << testing::PrintToString(c.given);
    }
}

TEST(StartOptionsTest, AnswersPrintTheUsageOrOneVersionLineAndRefusalsEndWithStatusTwo) {
    const char* usage = "usage: tool [x]\n";
    std::ostringstream help, version, none;
    EXPECT_EQ(answer(Request::help, "tool", usage, help), 0);
    EXPECT_EQ(help.str(), usage);
    EXPECT_EQ(answer(Request::version, "tool", usage, version), 0);
    EXPECT_EQ(version.str(), std::string("tool ") + GANTRIX_EXPECTED_VERSION + "\n");
    EXPECT_EQ(answer(Request::none, "tool", usage, none), std::nullopt);
    EXPECT_TRUE(none.str().empty());

    std::ostringstream err;
    EXPECT_EQ(refuse("tool", "unknown option --bogus", usage, err), 2);
    EXPECT_EQ(err.str(), "tool: unknown option --bogus\nusage: tool [x]\n");
}

}  // namespace
}  // namespace program_start
