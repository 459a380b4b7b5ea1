#include "controller/app/command_line.h"

#include <signal.h>
#include <string.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "controller/engine/mapping_table.h"
#include "controller/engine/network_sink.h"
#include "controller/files/scene_info.h"
#include "controller/files/settings_info.h"
#include "controller/kinds/default_kinds.h"
#include "controller/mapping/paths.h"
#include "controller/session/session.h"

namespace gantrix {

std::optional<std::pair<std::string, uint16_t>> parseServer(const std::string& text) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
        return std::nullopt;
    const std::string portText = text.substr(colon + 1);
    if (portText.find_first_not_of("0123456789") != std::string::npos || portText.size() > 5)
        return std::nullopt;
    const long port = std::strtol(portText.c_str(), nullptr, 10);
    if (port < 1 || port > 65535)
        return std::nullopt;
    return std::make_pair(text.substr(0, colon), static_cast<uint16_t>(port));
}

std::string absoluteSettingPath(const std::string& settingPath) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(settingPath, error);
    return error ? settingPath : absolute.string();
}

const char* usageText() {
    return "usage: gantrix [FILE.gxs]\n"
           "       gantrix --headless FILE.gxs [--server HOST:PORT]\n"
           "       gantrix --help | --version\n"
           "\n"
           "  FILE.gxs            open this Gantrix setting at start\n"
           "  --headless          run without a window: open the setting, start the session and\n"
           "                      send until SIGINT, SIGTERM or SIGHUP\n"
           "  --server HOST:PORT  the server to send to (default: the scene's server)\n"
           "  --help, -h          print this help and exit\n"
           "  --version           print the program's version and exit\n";
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    auto invalid = [&line](std::string why) {
        line.mode = CommandLine::Mode::invalid;
        line.error = std::move(why);
        return line;
    };
    bool headless = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            line.mode = CommandLine::Mode::help;
            return line;
        }
        if (argument == "--headless") {
            headless = true;
        } else if (argument == "--server") {
            if (i + 1 == arguments.size())
                return invalid("--server needs HOST:PORT");
            const auto server = parseServer(arguments[++i]);
            if (!server)
                return invalid("not a server HOST:PORT (port 1 to 65535): " + arguments[i]);
            line.serverHost = server->first;
            line.serverPort = server->second;
            line.serverGiven = true;
        } else if (argument.size() > 1 && argument[0] == '-') {
            return invalid("unknown option " + argument);
        } else if (!line.settingPath.empty()) {
            return invalid("only one setting file can be opened: " + argument);
        } else {
            line.settingPath = argument;
        }
    }
    if (!headless) {
        if (line.serverGiven)
            return invalid("--server is for --headless only; the window's server box chooses");
        return line;
    }
    if (line.settingPath.empty())
        return invalid("--headless needs a setting file (FILE.gxs)");
    line.mode = CommandLine::Mode::headless;
    return line;
}

int runHeadless(const CommandLine& line, std::ostream& out, std::ostream& err) {
    const std::string givenPath = absoluteSettingPath(line.settingPath);
    const std::string settingPath = localPath(givenPath);
    SettingsInfo settings(settingPath);
    if (!settings.Read()) {
        err << "gantrix: " << line.settingPath << " is not a readable Gantrix setting (GXS)\n";
        return 1;
    }
    const std::string scenePath = localPath(folderOf(givenPath) + "\\" + settings.GetSceneFile());
    SceneInfo scene(scenePath);
    if (settings.GetSceneFile().empty() || !scene.Read()) {
        err << "gantrix: the setting's scene " << scenePath
            << " is not a readable stage scene (SSF)\n";
        return 1;
    }
    SceneHeader header;
    scene.GetHeader(header);
    std::string host = header.server;
    uint16_t port = header.port;
    if (line.serverGiven) {
        host = line.serverHost;
        port = line.serverPort;
    }
    if (host.empty() || port == 0) {
        err << "gantrix: the scene names no server; give one with --server HOST:PORT\n";
        return 1;
    }
    NetworkSink server(host, port);
    // The address is checked now, so that a wrong server is reported rather than silently
    // unreachable; every session opens the sink afresh.
    if (!server.open()) {
        err << "gantrix: cannot send to the server " << host << ":" << port << "\n";
        return 1;
    }
    server.close();
    out << "Setting " << settingPath << "\n"
        << "Scene " << scenePath << "\n";

    // Until here an end signal ends the program at once, however long the files take to read.
    // From here only the wait below takes the end signals (SIGHUP too: a show machine's terminal
    // closing); the session's threads, all made after this, inherit the mask.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGINT);
    sigaddset(&endSignals, SIGTERM);
    sigaddset(&endSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

    // The same session the window runs, without the tree of parts.
    Session session(defaultControllerKinds());
    session.prepareSetting();
    MappingTable stored;
    settings.RestoreLinks(stored);
    session.links().apply(LinkCommand::restore(stored));
    for (const std::string& link : session.linkReport()) out << link << "\n";
    session.addServer(host, port);

    session.start();
    out << "Session started, sending to " << host << ":" << port
        << " (SIGINT, SIGTERM or SIGHUP stops it)" << std::endl;

    int received = 0;
    while (sigwait(&endSignals, &received) != 0) {
    }
    out << "Received " << strsignal(received) << ", stopping the session" << std::endl;
    session.stop();
    out << "Session stopped." << std::endl;
    return 0;
}

}  // namespace gantrix
