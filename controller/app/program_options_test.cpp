// What gantrix answers before it starts: questions and mistakes end the program with their
// status, the toolkit's own options and every usable line let it go on.
#include "controller/app/program_options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace gantrix {
namespace {

// Passes each line to answerBeforeStart() with two string streams and checks the status and both
// texts. No status means the program goes on, 0 that a question was answered, 2 that the line was
// refused.
TEST(ProgramOptionsTest, QuestionsAndMistakesAreAnsweredAndUsableLinesGoOn) {
    const struct {
        std::vector<std::string> arguments;
        std::optional<int> status;
        // Only the start is compared, so a case need not repeat the whole usage text.
        std::string out, err;  // the start of each
    } cases[] = {
        {{}, std::nullopt, "", ""},
        {{"show.gxs"}, std::nullopt, "", ""},
        {{"--headless", "show.gxs", "--server", "127.0.0.1:6000"}, std::nullopt, "", ""},
        {{"-style", "fusion", "show.gxs", "--platform", "offscreen"}, std::nullopt, "", ""},
        {{"--version", "--bogus"}, 0, "gantrix ", ""},
        {{"show.gxs", "-h"}, 0, "usage: gantrix [FILE.gxs]", ""},
        {{"--bogus"}, 2, "", "gantrix: unknown option --bogus\nusage: gantrix"},
        {{"-style"}, 2, "", "gantrix: unknown option -style\n"},
        {{"--headless"}, 2, "", "gantrix: --headless needs a setting file"},
        {{"a.gxs", "b.gxs"}, 2, "", "gantrix: only one setting file can be opened: b.gxs"},
        {{"--server", "host:0", "--headless", "a.gxs"}, 2, "", "gantrix: not a server HOST:PORT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        // The program's name takes argv[0], as main() receives it.
        std::vector<std::string> line{"gantrix"};
        line.insert(line.end(), c.arguments.begin(), c.arguments.end());
        // These pointers lead into the strings of line, which must not change or grow from here
        // on.
        std::vector<char*> argv;
        for (std::string& argument : line) argv.push_back(argument.data());
        // The closing null is not counted: the call passes line.size().
        argv.push_back(nullptr);
        std::ostringstream out, err;
        EXPECT_EQ(answerBeforeStart(static_cast<int>(line.size()), argv.data(), out, err),
                  c.status);
        EXPECT_TRUE(out.str().starts_with(c.out)) << out.str();
        EXPECT_TRUE(err.str().starts_with(c.err)) << err.str();
        // Every text starts with an empty one, so unexpected output would pass the checks above
        // without this comparison.
        EXPECT_EQ(out.str().empty(), c.out.empty()) << out.str();
        EXPECT_EQ(err.str().empty(), c.err.empty()) << err.str();
    }
}

}  // namespace
}  // namespace gantrix
