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

// One accepted line and what it must parse to. The servers are compared in order and by kind, host
// and port; rows without --server expect none, since the scene's server is not filled in by
// parsing.
struct LineCase {
    std::vector<std::string> arguments;
    Mode mode;
    std::string setting;
    std::vector<ServerEntry> servers;
};

TEST(CommandLine, AcceptedLines) {
    const LineCase cases[] = {
        {{}, Mode::window, "", {}},
        {{"show.gxs"}, Mode::window, "show.gxs", {}},
        {{"--headless", "show.gxs"}, Mode::headless, "show.gxs", {}},
        {{"show.gxs", "--headless"}, Mode::headless, "show.gxs", {}},
        {{"--headless", "a/b.gxs", "--server", "stage-pc:6100"},
         Mode::headless,
         "a/b.gxs",
         {{"udp", "stage-pc", 6100}}},
        {{"--server", "10.0.0.2:1", "--headless", "x.gxs"},
         Mode::headless,
         "x.gxs",
         {{"udp", "10.0.0.2", 1}}},
        // Several servers, each in its protocol, in the order given.
        {{"--headless", "x.gxs", "--server", "osc://desk:9000", "--server", "gxp://stage:6000",
          "--server", "osc://127.0.0.1:8000?names", "--server", "10.0.0.9:6001"},
         Mode::headless,
         "x.gxs",
         {{"osc", "desk", 9000},
          {"udp", "stage", 6000},
          {"osc_named", "127.0.0.1", 8000},
          {"udp", "10.0.0.9", 6001}}},
        {{"--help"}, Mode::help, "", {}},
        {{"--headless", "-h"}, Mode::help, "", {}},
    };
    for (const LineCase& c : cases) {
        // The arguments joined into one text, so that a failure shows which row it came from.
        std::string joined;
        for (const std::string& a : c.arguments) joined += a + " ";
        SCOPED_TRACE(joined);
        const CommandLine line = parseCommandLine(c.arguments);
        EXPECT_EQ(line.mode, c.mode) << line.error;
        EXPECT_EQ(line.settingPath, c.setting);
        EXPECT_EQ(line.servers, c.servers);
    }
}

// OSC input listens on this machine only unless a host is given; the window and a headless
// session both take it.
TEST(CommandLine, OscInputTakesAPortOrAHostAndPort) {
    EXPECT_FALSE(parseCommandLine({"show.gxs"}).oscIn);
    // A port alone gets the host 127.0.0.1. The line has no setting file either, which the window
    // allows.
    EXPECT_EQ(parseCommandLine({"--osc-in", "9000"}).oscIn, (OscEndpoint{"127.0.0.1", 9000}));
    const CommandLine headless =
        parseCommandLine({"--headless", "x.gxs", "--osc-in", "0.0.0.0:8000"});
    EXPECT_EQ(headless.mode, Mode::headless);
    EXPECT_EQ(headless.oscIn, (OscEndpoint{"0.0.0.0", 8000}));
}

// Recording and playing a take (both: an overdub) are headless options.
TEST(CommandLine, HeadlessTakesAreRecordedAndPlayed) {
    // Parsing does not look at the disk, so neither take has to exist. The name with a space is a
    // single argument and must come through unchanged.
    const CommandLine line =
        parseCommandLine({"--headless", "x.gxs", "--play", "001 Head.gxt", "--record", "b.gxt"});
    EXPECT_EQ(line.mode, Mode::headless);
    EXPECT_EQ(line.playTake, "001 Head.gxt");
    EXPECT_EQ(line.recordTake, "b.gxt");
}

// Both window and headless runs take the pacing options; a rate outside 1 to 1000 is refused,
// naming the text.
TEST(CommandLine, PacingOptionsChangeTheRememberedPacing) {
    // The rate of 250 differs from the usual 100, so a row without --max-rate shows that the
    // remembered value is kept rather than reset to the default.
    const SendPacing remembered{false, 250};
    struct Case {
        std::vector<std::string> arguments;
        SendPacing pacing;
    };
    // Each option must change its own field only: --max-rate leaves the fixed cycle off, and
    // --fixed-cycle leaves the rate at 250.
    const Case cases[] = {
        {{"show.gxs"}, {false, 250}},
        {{"--max-rate", "1000"}, {false, 1000}},
        {{"--headless", "x.gxs", "--max-rate", "60", "--fixed-cycle"}, {true, 60}},
        {{"--fixed-cycle", "show.gxs"}, {true, 250}},
    };
    for (const Case& c : cases) {
        const CommandLine line = parseCommandLine(c.arguments);
        ASSERT_NE(line.mode, Mode::invalid) << line.error;
        EXPECT_EQ(pacingFor(line, remembered), c.pacing) << c.arguments.front();
    }
    // 0 and 1001 lie just outside the range, and "fast" is no number. "-1" looks like an option
    // but stands where a value is due, so it must be refused as a rate and not as an unknown
    // option.
    for (const char* rate : {"0", "1001", "fast", "-1"}) {
        const CommandLine line = parseCommandLine({"--max-rate", rate});
        EXPECT_EQ(line.mode, Mode::invalid) << rate;
        EXPECT_EQ(line.error,
                  std::string("not a maximum rate HZ (a whole number from 1 to 1000): ") + rate);
    }
    EXPECT_EQ(parseCommandLine({"--max-rate"}).error, "--max-rate needs HZ");
}

// What the program says about a server reads back as the same server.
TEST(CommandLine, ServerEntriesReadBackFromTheirText) {
    // One text for each kind, in the form serverEntryText itself writes, so that reading and
    // writing must return exactly the same characters.
    for (const char* text : {"stage:6000", "osc://desk:9000", "osc://10.0.0.5:53000?names"}) {
        const auto entry = parseServerEntry(text);
        ASSERT_TRUE(entry) << text;
        EXPECT_EQ(serverEntryText(*entry), text);
    }
    // The default kind's long form is accepted but written short; both texts stand for the same
    // entry.
    EXPECT_EQ(serverEntryText(*parseServerEntry("gxp://stage:6000")), "stage:6000");
}

// The help and the refusals name every form of a SERVER, from the destination kinds' descriptors,
// in these words.
TEST(CommandLine, HelpAndRefusalsNameEveryServerForm) {
    EXPECT_STREQ(
        usageText(),
        "usage: gantrix [FILE.gxs]\n"
        "       gantrix --headless FILE.gxs [--server SERVER]... [--osc-in [HOST:]PORT]\n"
        "                          [--record TAKE] [--play TAKE]\n"
        "               [--max-rate HZ] [--fixed-cycle]\n"
        "       gantrix --help | --version\n"
        "\n"
        "  FILE.gxs            open this Gantrix setting at start\n"
        "  --headless          run without a window: open the setting, start the session and\n"
        "                      send until SIGINT, SIGTERM or SIGHUP\n"
        "  --server SERVER     a server to send to (default: the scene's server); may be\n"
        "                      given several times. SERVER is HOST:PORT (or gxp://HOST:PORT)\n"
        "                      for the renderer's packets, osc://HOST:PORT for Open Sound\n"
        "                      Control to /gantrix/<a>/<b>/<c>, osc://HOST:PORT?names for OSC\n"
        "                      to the scene's named addresses /<puppet>/<part>\n"
        "  --osc-in [HOST:]PORT\n"
        "                      take OSC input on this UDP port, on HOST (a dotted IPv4\n"
        "                      address; default 127.0.0.1, this machine only)\n"
        "  --record TAKE       record the session into the new take file TAKE (.gxt); an\n"
        "                      existing file is never replaced\n"
        "  --play TAKE         play the take TAKE and stop after its last frame; with\n"
        "                      --record, an overdub: live input latches the parts it moves\n"
        "  --max-rate HZ       send at most HZ datagrams a second (1 to 1000; default 100),\n"
        "                      each change as soon as it comes within that rate\n"
        "  --fixed-cycle       poll every 10 ms on a fixed grid and send what each cycle\n"
        "                      found, for a renderer that needs evenly spaced packets\n"
        "  --help, -h          print this help and exit\n"
        "  --version           print the program's version and exit\n");
    // A missing value is answered without options, where the two OSC kinds share one form and
    // three remain. The refusal below names all four, options included.
    EXPECT_EQ(parseCommandLine({"--headless", "a.gxs", "--server"}).error,
              "--server needs HOST:PORT, gxp://HOST:PORT or osc://HOST:PORT");
    // Once the scheme is taken off, "h" has no colon and therefore no port.
    EXPECT_EQ(parseCommandLine({"--headless", "a.gxs", "--server", "osc://h"}).error,
              "not a server HOST:PORT, gxp://HOST:PORT, osc://HOST:PORT or "
              "osc://HOST:PORT?names (port 1 to 65535): osc://h");
}

TEST(CommandLine, ASettingPathIsMadeAbsoluteSoThatItsFolderIsNeverEmpty) {
    // The expected paths are built from the directory the test runs in. The files do not exist and
    // need not; the last path is absolute already and must stay as it is.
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
        {{"--headless", "a.gxs", "--server", "osc://:6000"}, "not a server HOST:PORT"},
        {{"--headless", "a.gxs", "--server", "osc://h:70000"}, "not a server HOST:PORT"},
        {{"--headless", "a.gxs", "--server", "http://h:80"}, "not a server HOST:PORT"},
        {{"--headless", "a.gxs", "--server", "osc://h:1?numbers"}, "not a server HOST:PORT"},
        {{"--headless", "a.gxs", "--server", "h:1?names"}, "not a server HOST:PORT"},
        {{"--headless", "a.gxs", "--server", "osc:/h:1"}, "not a server HOST:PORT"},
        {{"--headless", "a.gxs", "b.gxs"}, "only one setting file"},
        {{"a.gxs", "--server", "h:1"}, "--server is for --headless only"},
        {{"a.gxs", "--server", "osc://h:1"}, "--server is for --headless only"},
        {{"--loud"}, "unknown option --loud"},
        {{"--osc-in"}, "--osc-in needs PORT or HOST:PORT"},
        {{"--osc-in", "0"}, "not an OSC input PORT or HOST:PORT"},
        {{"--osc-in", "stage-pc:9000"}, "not an OSC input PORT or HOST:PORT"},
        {{"--headless", "a.gxs", "--record"}, "--record needs a take file"},
        {{"--headless", "a.gxs", "--play"}, "--play needs a take file"},
        {{"a.gxs", "--record", "t.gxt"}, "--record and --play are for --headless only"},
        {{"--play", "t.gxt"}, "--record and --play are for --headless only"},
    };
    for (const auto& [arguments, reason] : cases) {
        // The expected reason names the row when a check fails, although several rows share the
        // same one.
        SCOPED_TRACE(reason);
        const CommandLine line = parseCommandLine(arguments);
        EXPECT_EQ(line.mode, Mode::invalid);
        // rfind from position 0 can match only at the very start, so this tests that the error
        // begins with the reason. The rest, such as the list of forms and the refused text, is
        // left open here.
        EXPECT_EQ(line.error.rfind(reason, 0), 0u) << line.error;
    }
}

}  // namespace
}  // namespace gantrix
