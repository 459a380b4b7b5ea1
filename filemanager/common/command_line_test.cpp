// What toblinsfilemanager reads from its command line before it starts: the window toolkit's
// options are the toolkit's, and of the rest one document of a kind it edits is taken.
#include "filemanager/common/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace toblins {
namespace {

// Each row is one command line without the program's name. "a.rgm --help" gives 0 and no document,
// because a question is answered before any file is looked at, while "a.rgm --bogus" gives 2
// although its file is fine.
TEST(FmCommandLineTest, OneDocumentOfAKnownKindOrTheToolkitsOptionsLetTheProgramStart) {
    const struct {
        std::vector<std::string> arguments;
        // Empty when the program is to start.
        std::optional<int> status;
        std::string document;
        // Only the beginning of the expected error text, so rows need not repeat the whole usage;
        // empty means that nothing may be printed there.
        std::string err;
    } cases[] = {
        {{}, std::nullopt, "", ""},
        {{"-platform", "offscreen", "-reverse"}, std::nullopt, "", ""},
        {{"--help"}, 0, "", ""},
        {{"--version"}, 0, "", ""},
        {{"show/toblin.rgm"}, std::nullopt, "show/toblin.rgm", ""},
        {{"-style", "fusion", "/home/p/Stage.SSF"}, std::nullopt, "/home/p/Stage.SSF", ""},
        {{"show.rgd", "-reverse"}, std::nullopt, "show.rgd", ""},
        {{"a.rgm", "--help"}, 0, "", ""},
        {{"--bogus"},
         2,
         "",
         "toblinsfilemanager: unknown option --bogus\nusage: toblinsfilemanager"},
        {{"a.rgm", "--bogus"}, 2, "", "toblinsfilemanager: unknown option --bogus\n"},
        {{"a.rgm", "b.ssf"}, 2, "", "toblinsfilemanager: one file at a time, not also b.ssf\n"},
        {{"demo.gxs"},
         2,
         "",
         "toblinsfilemanager: demo.gxs is not a mapping (.rgm), scene (.ssf) or performance "
         "(.rgd)\n"},
        {{"rgm"}, 2, "", "toblinsfilemanager: rgm is not a mapping"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        // Takes the place of argv[0], which is not an argument to be read.
        std::vector<std::string> line{"toblinsfilemanager"};
        line.insert(line.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char*> argv;
        // The pointers lead into the strings of `line`, so it must not grow or change from here
        // until the call is over.
        for (std::string& argument : line) argv.push_back(argument.data());
        // argv ends with a null pointer as in a real main; the count passed below comes from
        // `line` and leaves it out.
        argv.push_back(nullptr);
        std::ostringstream out, err;
        const StartRequest request =
            ReadCommandLine(static_cast<int>(line.size()), argv.data(), out, err);
        EXPECT_EQ(request.exitStatus, c.status);
        EXPECT_EQ(request.document, c.document);
        // An empty expectation is a prefix of any text, so this check alone would let an
        // unexpected message through; the next one catches it.
        EXPECT_TRUE(err.str().starts_with(c.err)) << err.str();
        EXPECT_EQ(err.str().empty(), c.err.empty());
        // Only an answered question prints on standard output.
        EXPECT_EQ(!out.str().empty(), c.status == 0) << out.str();
    }
}

// The dot is part of the ending, so "rgd" has no kind while ".rgd" has one, and only the very end
// counts, so "a.rgm.bak" has none.
TEST(FmCommandLineTest, TheKindOfADocumentIsItsExtensionInAnyCase) {
    const struct {
        const char* path;
        DocumentKind kind;
    } cases[] = {
        {"a.rgm", DocumentKind::rgm},     {"/x/B.RGM", DocumentKind::rgm},
        {"s.Ssf", DocumentKind::ssf},     {"show.rgd", DocumentKind::rgd},
        {"show.gxs", DocumentKind::none}, {"a.rgm.bak", DocumentKind::none},
        {"rgd", DocumentKind::none},      {".rgd", DocumentKind::rgd},
        {"", DocumentKind::none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DocumentKindOf(c.path), c.kind) << c.path;
    }
}

}  // namespace
}  // namespace toblins
