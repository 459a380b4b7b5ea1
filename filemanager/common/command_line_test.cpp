// What toblinsfilemanager answers before it starts: it takes no arguments of its own, so only
// the window toolkit's options let it go on.
#include "filemanager/common/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace toblins {
namespace {

TEST(FmCommandLineTest, OnlyTheToolkitsOptionsLetTheProgramStart) {
    const struct {
        std::vector<std::string> arguments;
        std::optional<int> status;
        std::string err;
    } cases[] = {
        {{}, std::nullopt, ""},
        {{"-platform", "offscreen", "-reverse"}, std::nullopt, ""},
        {{"--help"}, 0, ""},
        {{"--version"}, 0, ""},
        {{"--bogus"}, 2, "toblinsfilemanager: unknown option --bogus\nusage: toblinsfilemanager\n"},
        {{"toblin.rgm"}, 2, "toblinsfilemanager: no file is opened at start: toblin.rgm\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        std::vector<std::string> line{"toblinsfilemanager"};
        line.insert(line.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : line) argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::ostringstream out, err;
        EXPECT_EQ(AnswerBeforeStart(static_cast<int>(line.size()), argv.data(), out, err),
                  c.status);
        EXPECT_TRUE(err.str().starts_with(c.err)) << err.str();
        EXPECT_EQ(err.str().empty(), c.err.empty());
        // Only an answered question prints on standard output.
        EXPECT_EQ(!out.str().empty(), c.status == 0) << out.str();
    }
}

}  // namespace
}  // namespace toblins
