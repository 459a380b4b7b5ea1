/*
 * Turns the program's arguments into a CommandLine and, for the headless mode, runs a whole
 * session from it. Parsing walks the arguments once and checks what belongs to --headless only
 * after the walk, so that option may stand anywhere. Server texts are read and written through the
 * destination kinds' schemes and options, which also supply the wording of the help and the
 * refusals. The headless run loads the setting and its scene, tries each server, fills the
 * session, blocks the end signals, sets up takes and servers, starts, waits, and stops the session
 * before it finishes the takes.
 */
#include "controller/app/command_line.h"

#include <signal.h>
#include <string.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "controller/engine/mapping_table.h"
#include "controller/files/scene_info.h"
#include "controller/files/settings_info.h"
#include "controller/kinds/default_kinds.h"
#include "controller/mapping/paths.h"
#include "controller/session/scene_target_names.h"
#include "controller/session/session.h"
#include "controller/session/shaping_problems.h"
#include "controller/session/take_transport.h"

namespace gantrix {

std::optional<std::pair<std::string, uint16_t>> parseServer(const std::string& text) {
    // The last colon divides host from port, so "a:b:80" gives the host "a:b". A text without a
    // colon, with nothing before it (":6000") or with nothing after it ("host:") is refused.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
        return std::nullopt;
    const std::string portText = text.substr(colon + 1);
    // The digits-only test keeps out the signs and blanks that strtol would accept, and five
    // digits bound the value at 99999, so strtol cannot overflow. "65536" passes here and fails
    // the range check below; "00080" reads as 80.
    if (portText.find_first_not_of("0123456789") != std::string::npos || portText.size() > 5)
        return std::nullopt;
    const long port = std::strtol(portText.c_str(), nullptr, 10);
    if (port < 1 || port > 65535)
        return std::nullopt;
    return std::make_pair(text.substr(0, colon), static_cast<uint16_t>(port));
}

namespace {

// How often a headless session looks whether devices came or went.
constexpr long kPresenceLookMs = 250;
// Where a SERVER stands in its form's name.
constexpr std::string_view kAddressForm = "HOST:PORT";

// A kind's form of a SERVER: "osc://HOST:PORT?names" (without the option: "osc://HOST:PORT").
std::string serverForm(const DestinationKind& kind, bool withOption) {
    return std::string(kind.scheme) + std::string(kAddressForm) + (withOption ? kind.option : "");
}

// Every form of a SERVER once, HOST:PORT first, as a sentence: "A, B or C".
std::string serverForms(DestinationKinds kinds, bool withOptions) {
    std::vector<std::string> forms{std::string(kAddressForm)};
    for (const DestinationKind* kind : kinds) {
        std::string form = serverForm(*kind, withOptions);
        if (std::find(forms.begin(), forms.end(), form) == forms.end())
            forms.push_back(std::move(form));
    }
    std::string text;
    for (size_t index = 0; index < forms.size(); ++index) {
        // With three forms, the second is joined by ", " and the third, being the last, by " or ".
        if (index > 0)
            text += index + 1 == forms.size() ? " or " : ", ";
        text += forms[index];
    }
    return text;
}

// `text` in lines of at most `width` characters (a longer word stands alone), each after
// `indent`.
std::string wrapped(const std::string& text, size_t indent, size_t width) {
    std::string lines;
    std::string line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        // The 1 is the space before the word. With a width of 63, a line of 60 characters still
        // takes a word of 2 but sends a word of 3 to the next line. The indent is not counted in
        // the width. The test for an empty line keeps a word longer than the width from pushing
        // out a blank line first.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines += std::string(indent, ' ') + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        // Steps over the space. After the last word `end` is the text's size, so `start` passes it
        // and the loop ends.
        start = end + 1;
    }
    if (!line.empty())
        lines += std::string(indent, ' ') + line + "\n";
    return lines;
}

}  // namespace

std::optional<ServerEntry> parseServerEntry(const std::string& text, DestinationKinds kinds) {
    if (kinds.empty())
        return std::nullopt;
    // Without a scheme the text is the first kind's HOST:PORT.
    const DestinationKind* kind = kinds.front();
    std::string rest = text;
    size_t framing = 0;
    for (const DestinationKind* candidate : kinds) {
        const std::string_view scheme = candidate->scheme;
        const std::string_view option = candidate->option;
        const size_t size = scheme.size() + option.size();
        // The size test makes sure that scheme and option do not share characters of a short text;
        // otherwise the length given to substr below would wrap around, being unsigned.
        if (size > framing && text.size() >= size && text.starts_with(scheme) &&
            text.ends_with(option)) {
            kind = candidate;
            framing = size;
            rest = text.substr(scheme.size(), text.size() - size);
        }
    }
    // Whatever else looks like a scheme or an option is a mistake, not part of a host name.
    if (rest.find_first_of("/?") != std::string::npos)
        return std::nullopt;
    const auto server = parseServer(rest);
    if (!server)
        return std::nullopt;
    return ServerEntry{kind->id, server->first, server->second};
}

std::string serverEntryText(const ServerEntry& entry, DestinationKinds kinds) {
    const std::string address = entry.host + ":" + std::to_string(entry.port);
    const DestinationKind* kind = findDestinationKind(kinds, entry.kind);
    // The default kind needs no scheme, because parseServerEntry gives a bare address to the first
    // kind. An id that is not among `kinds` is written as the bare address too. The tests before
    // front() keep it from being called on an empty list.
    if (kind == nullptr || kinds.empty() || kind == kinds.front())
        return address;
    return kind->scheme + address + kind->option;
}

std::string absoluteSettingPath(const std::string& settingPath) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(settingPath, error);
    // The overload with an error code reports a failure, such as an unreadable current directory,
    // without a filesystem exception; the path is then used as given. The file itself need not
    // exist.
    return error ? settingPath : absolute.string();
}

std::string usageText(DestinationKinds kinds) {
    // "SERVER is HOST:PORT (or gxp://HOST:PORT) for the renderer's packets, osc://HOST:PORT for
    // ...": the default kind first with its bare form, then every other kind's.
    std::string servers = "given several times. SERVER is";
    for (const DestinationKind* kind : kinds) {
        const std::string form = serverForm(*kind, true);
        // Only the first kind is introduced with two forms, since it alone can be written without
        // its scheme. The others follow after a comma, each with its own help text.
        servers += kind == kinds.front() ? " " + std::string(kAddressForm) + " (or " + form + ")"
                                         : ", " + form;
        servers += std::string(" ") + kind->helpText;
    }
    // The servers' sentence is wrapped at run time because its length depends on the kinds. Its
    // indent of 22 is the column where the other options' descriptions start in these literals, so
    // a change of that column must be made in both. The literal before it ends with a line break,
    // and wrapped() ends each of its own lines.
    return "usage: gantrix [FILE.gxs]\n"
           "       gantrix --headless FILE.gxs [--server SERVER]... [--osc-in [HOST:]PORT]\n"
           "                          [--record TAKE] [--play TAKE]\n"
           "               [--max-rate HZ] [--fixed-cycle]\n"
           "       gantrix --help | --version\n"
           "\n"
           "  FILE.gxs            open this Gantrix setting at start\n"
           "  --headless          run without a window: open the setting, start the session and\n"
           "                      send until SIGINT, SIGTERM or SIGHUP\n"
           "  --server SERVER     a server to send to (default: the scene's server); may be\n" +
           wrapped(servers, 22, 63) +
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
           "  --version           print the program's version and exit\n";
}

const char* usageText() {
    // Static, so that the returned pointer stays valid after the call. The text is built on the
    // first call, and later calls return the same one.
    static const std::string text = usageText(destinationKinds());
    return text.c_str();
}

SendPacing pacingFor(const CommandLine& line, SendPacing base) {
    if (line.maxRate)
        base.maxRate = *line.maxRate;
    // The option can only switch the fixed cycle on: a `base` that has it already keeps it,
    // whatever the line says.
    if (line.fixedCycle)
        base.fixedCycle = true;
    return base;
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments, DestinationKinds kinds) {
    CommandLine line;
    // Returns a copy of `line` as read so far, so an invalid result can still carry the servers or
    // paths that came before the mistake. Callers must look at the mode first.
    auto invalid = [&line](std::string why) {
        line.mode = CommandLine::Mode::invalid;
        line.error = std::move(why);
        return line;
    };
    bool headless = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Help ends the reading at once, so nothing after it is checked. A mistake before it wins:
        // "--headless -h" is help, "--loud --help" is invalid.
        if (argument == "--help" || argument == "-h") {
            line.mode = CommandLine::Mode::help;
            return line;
        }
        if (argument == "--headless") {
            headless = true;
        } else if (argument == "--server") {
            // Each option with a value makes this test before it steps `i`, which keeps
            // arguments[++i] in range. The value is taken as it stands even when it begins with a
            // dash: "--record --play" names a take file "--play".
            if (i + 1 == arguments.size())
                return invalid("--server needs " + serverForms(kinds, false));
            const auto server = parseServerEntry(arguments[++i], kinds);
            if (!server)
                return invalid("not a server " + serverForms(kinds, true) +
                               " (port 1 to 65535): " + arguments[i]);
            // Servers add up in the order given, whereas a repeated --osc-in, --record, --play or
            // --max-rate replaces the earlier value.
            line.servers.push_back(*server);
        } else if (argument == "--osc-in") {
            if (i + 1 == arguments.size())
                return invalid("--osc-in needs PORT or HOST:PORT");
            line.oscIn = OscEndpoint::parse(arguments[++i]);
            if (!line.oscIn)
                return invalid(
                    "not an OSC input PORT or HOST:PORT (a dotted IPv4 address, port 1 "
                    "to 65535): " +
                    arguments[i]);
        } else if (argument == "--record" || argument == "--play") {
            if (i + 1 == arguments.size())
                return invalid(argument + " needs a take file (TAKE.gxt)");
            (argument == "--record" ? line.recordTake : line.playTake) = arguments[++i];
        } else if (argument == "--max-rate") {
            if (i + 1 == arguments.size())
                return invalid("--max-rate needs HZ");
            line.maxRate = parseMaxRate(arguments[++i]);
            if (!line.maxRate)
                return invalid("not a maximum rate HZ (a whole number from 1 to 1000): " +
                               arguments[i]);
        } else if (argument == "--fixed-cycle") {
            line.fixedCycle = true;
        } else if (argument.size() > 1 && argument[0] == '-') {
            // Options are matched whole, so "--max-rate=60" ends here as well. A lone "-" is too
            // short for this branch and counts as a setting file.
            return invalid("unknown option " + argument);
        } else if (!line.settingPath.empty()) {
            return invalid("only one setting file can be opened: " + argument);
        } else {
            line.settingPath = argument;
        }
    }
    // Checked after the loop, since --headless may follow the options that depend on it. The
    // pacing options and --osc-in pass in both modes, and the window may start without a setting.
    if (!headless) {
        if (!line.servers.empty())
            return invalid("--server is for --headless only; the window's server box chooses");
        if (!line.recordTake.empty() || !line.playTake.empty())
            return invalid(
                "--record and --play are for --headless only; the window's Takes choose");
        return line;
    }
    if (line.settingPath.empty())
        return invalid("--headless needs a setting file (FILE.gxs)");
    line.mode = CommandLine::Mode::headless;
    return line;
}

int runHeadless(const CommandLine& line, std::ostream& out, std::ostream& err) {
    // A take is never written over: a good performance may be in it.
    std::error_code exists;
    // symlink_status looks at the name itself, so a link that leads nowhere also counts as taken.
    // The test comes before any file is read, so a name in use is reported at once.
    if (!line.recordTake.empty() &&
        std::filesystem::symlink_status(line.recordTake, exists).type() !=
            std::filesystem::file_type::not_found) {
        err << "gantrix: the take " << line.recordTake
            << " exists already; give --record a new file name\n";
        return 2;
    }
    std::optional<Take> played;
    // The take is read whole before the session exists, so an unreadable one ends the run while
    // there is still nothing to stop.
    if (!line.playTake.empty()) {
        std::string why;
        played = readTakeFile(line.playTake, &why);
        if (!played) {
            err << "gantrix: " << line.playTake << " is not a readable take (" << why << ")\n";
            return 1;
        }
    }
    const std::string givenPath = absoluteSettingPath(line.settingPath);
    const std::string settingPath = localPath(givenPath);
    SettingsInfo settings(settingPath, defaultControllerKinds());
    if (!settings.Read()) {
        err << "gantrix: " << line.settingPath << " is not a readable Gantrix setting (GXS)\n";
        return 1;
    }
    // The scene is sought in the setting's own folder. Folder and stored name are joined first, so
    // localPath is given the complete path.
    const std::string scenePath = localPath(folderOf(givenPath) + "\\" + settings.GetSceneFile());
    SceneInfo scene(scenePath);
    // The empty name is tested first: without a name the path would be just the folder, and Read
    // is not tried on it.
    if (settings.GetSceneFile().empty() || !scene.Read()) {
        err << "gantrix: the setting's scene " << scenePath
            << " is not a readable stage scene (SSF)\n";
        return 1;
    }
    SceneHeader header;
    scene.GetHeader(header);
    std::vector<ServerEntry> servers = line.servers;
    // A scene's port that does not fit is refused; with servers given it is not used.
    if (const std::string refusal = scene.portRefusal(); !refusal.empty()) {
        err << "gantrix: " << refusal << "\n";
        if (servers.empty())
            return 1;
    }
    if (servers.empty()) {
        // Only reached when no --server was given and the scene's port was not refused, so an
        // empty name or a port of 0 here means that the scene names no server.
        if (header.server[0] == '\0' || header.port == 0) {
            err << "gantrix: the scene names no server; give one with --server HOST:PORT\n";
            return 1;
        }
        servers.push_back(ServerEntry{defaultDestinationKind().id, header.server, header.port});
    }
    // Each address is checked now, so that a wrong server is reported rather than silently
    // unreachable; every session opens the sinks afresh. Here, before any session, waiting for a
    // name's lookup costs no cycle.
    for (const ServerEntry& server : servers) {
        // This sink serves the check alone and is gone at the end of the turn. A kind for which no
        // sink is made and a sink that does not open are reported alike, and the first such server
        // ends the run even if others would work.
        const std::unique_ptr<OutputSink> check =
            makeDestination(server.kind, server.host, server.port);
        if (check)
            check->waitForAddress();
        if (!check || !check->open()) {
            err << "gantrix: cannot send to the server " << serverEntryText(server) << "\n";
            return 1;
        }
        check->close();
    }
    out << "Setting " << settingPath << "\n"
        << "Scene " << scenePath << std::endl;
    // The line's options are laid over the pacing in force. It and the OSC input's place below are
    // both set before the session is made, and so before it starts.
    const SendPacing pacing = pacingFor(line, sendPacing());
    setSendPacing(pacing);
    if (pacing.fixedCycle)
        out << "Sending: every 10 ms cycle (fixed)" << std::endl;
    else
        out << "Sending: on input, at most " << pacing.maxRate << " datagrams a second"
            << std::endl;
    if (line.oscIn) {
        oscInputPlace().set(*line.oscIn);
        out << "OSC in: " << line.oscIn->text()
            << (line.oscIn->openToNetwork() ? " (open to the network)" : "") << std::endl;
    }

    // The same session the window runs, without the tree of parts.
    Session session(defaultControllerKinds());
    session.prepareSetting();
    // The names must be in the session before the shaping problems are turned into lines below,
    // which reads them back from it.
    session.setTargetNames(sceneTargetNames(scenePath, folderOf(givenPath)));
    MappingTable stored;
    // The setting identifies a device by type, port and number; the session turns these into its
    // own device number for each stored map. The links are gathered in `stored` first and then
    // applied as one restore command.
    settings.RestoreLinks(stored, [&session](const MapRecord& map) {
        return static_cast<uint16_t>(session.deviceNumberFor(map.type, map.port, map.num));
    });
    session.links().apply(LinkCommand::restore(stored));
    session.setArms(Session::armsOf(settings.ArmedMaps()));
    session.setUnpluggedCentre(settings.UnpluggedCentre());
    for (const std::string& problem :
         shapingProblemLines(settings.ShapingProblems(), session.targetNames()))
        err << problem << "\n";
    // Comes after the restore, so that the report speaks of the setting's links.
    for (const std::string& link : session.linkReport()) out << link << "\n";

    // Until here an end signal ends the program at once, however long the files take to read
    // and the targets to name. From here only the wait below takes the end signals (SIGHUP too:
    // a show machine's terminal closing); the session's threads (the servers' lookups, the
    // polling and its devices' threads), all made after this, inherit the mask.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGINT);
    sigaddset(&endSignals, SIGTERM);
    sigaddset(&endSignals, SIGHUP);
    // A blocked signal stays pending, so one that arrives between here and the loop is not lost:
    // the first sigtimedwait returns it.
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

    // Declared after the session it works on, so it is destroyed before it.
    TakeTransport takes(session);
    if (played) {
        // Length and frame count are printed before play(), because the take is moved into it and
        // must not be read afterwards. A length of 2500000 microseconds prints as 2.5 s.
        out << "Playing take " << line.playTake << " ("
            << static_cast<double>(played->lengthMicros()) / 1e6 << " s, " << played->frames.size()
            << " frames)" << std::endl;
        if (played->cutShort)
            out << "Take " << line.playTake << " was cut short: it plays up to its last whole line"
                << std::endl;
        takes.play(std::move(*played), std::filesystem::path(line.playTake).filename().string(), 0,
                   session.arms());
    }
    if (!line.recordTake.empty()) {
        std::string why;
        if (!takes.record(line.recordTake, settingPath, scenePath, &why)) {
            err << "gantrix: cannot record the take " << line.recordTake << ": " << why << "\n";
            // The name was free at the start, but a file may have appeared since. The exact words
            // of the reason choose the exit code, so they must agree with the ones record() gives.
            return why == "exists already" ? 2 : 1;
        }
        out << "Recording take " << line.recordTake << std::endl;
    }

    std::string sendingTo;
    for (const ServerEntry& server : servers) {
        // A server that is a destination already is reported and skipped, and the run goes on with
        // the others. Only the accepted ones are named in the start message.
        if (!session.addServer(server.host, server.port, server.kind)) {
            err << "gantrix: " << serverEntryText(server) << " left out: " << server.host << ":"
                << server.port << " is a destination already\n";
            continue;
        }
        sendingTo += (sendingTo.empty() ? "" : ", ") + serverEntryText(server);
    }

    // Links, arms, takes and servers are all set up by now, so the session has them from its first
    // cycle.
    session.start();
    out << "Session started, sending to " << sendingTo << " (SIGINT, SIGTERM or SIGHUP stops it)"
        << std::endl;

    // Between the end signals, the devices' comings and goings are printed as they happen.
    // While a take plays, its end is looked for every cycle.
    int received = 0;
    // 250 ms become 250000000 ns. The nanoseconds of a timespec must stay below one second, so
    // kPresenceLookMs may be at most 999 in this form.
    const timespec presenceLook{0, kPresenceLookMs * 1000000L};
    const timespec playLook{0, 10 * 1000000L};
    const TakePlayer* player = takes.player();
    int looks = 0;
    while (true) {
        // With a take playing, each turn waits 10 ms, and devices are looked at on turns 0, 25, 50
        // and so on, about every 250 ms. Without one, the wait itself lasts 250 ms, so each turn
        // looks.
        if (looks++ % (kPresenceLookMs / 10) == 0 || player == nullptr) {
            for (const PresenceChange& change : session.refreshPresence())
                out << "Device " << presenceText(change.presence) << std::endl;
        }
        // Gives the signal's number, or -1 when the time runs out or the wait is interrupted, so
        // only a positive value is an end signal.
        received = sigtimedwait(&endSignals, nullptr, player ? &playLook : &presenceLook);
        if (received > 0 || (player != nullptr && player->finished()))
            break;
    }
    // If a signal arrives in the same turn in which the take ends, the signal is the reason
    // printed.
    if (received > 0)
        out << "Received " << strsignal(received) << ", stopping the session" << std::endl;
    else
        out << "Take played to its end, stopping the session" << std::endl;
    session.stop();
    out << "Session stopped." << std::endl;
    // Read after the stop, and copied before finish() so that the messages below do not depend on
    // what it leaves of the recorder. Without a recorder both are 0.
    const uint64_t recordedFrames = takes.recorder() ? takes.recorder()->framesRecorded() : 0;
    const uint64_t droppedFrames = takes.recorder() ? takes.recorder()->droppedFrames() : 0;
    std::string why;
    // Called for every run, with or without a recording. A take that could not be written whole
    // makes the exit code 1 although the session itself has stopped in order.
    if (!takes.finish(&why)) {
        err << "gantrix: the take " << line.recordTake << " could not be written whole: " << why
            << "\n";
        return 1;
    }
    if (!line.recordTake.empty()) {
        out << "Take recorded: " << line.recordTake << " (" << recordedFrames << " frames)"
            << std::endl;
        // Dropped frames are only reported: the take is kept and the exit code stays 0.
        if (droppedFrames > 0)
            err << "gantrix: " << droppedFrames
                << " frames were not recorded: the disk did not keep up\n";
    }
    return 0;
}

}  // namespace gantrix
