#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "controller/engine/destination_kinds.h"
#include "controller/engine/send_pacing.h"
#include "controller/kinds/osc/osc_endpoint.h"

namespace gantrix {

// What the people who run shows can ask of gantrix at start:
//   gantrix                                         the window, empty
//   gantrix FILE.gxs                                the window, with that setting open
//   gantrix --headless FILE.gxs [--server SERVER]...
//                                                   no window: open the setting, send to the
//                                                   servers (default: the scene's) until SIGINT,
//                                                   SIGTERM or SIGHUP
// The headless form may add --record TAKE (record the session into that new file), --play TAKE
// (play the take, ending the session after its last frame) or both (an overdub).
// Either form may add --osc-in PORT or --osc-in HOST:PORT: OSC input listens there (HOST is a
// dotted IPv4 address, 127.0.0.1 by default) instead of where the window last listened;
// --max-rate HZ (1 to 1000, 100 by default) limits the datagrams a second, and --fixed-cycle polls
// every 10 ms on a fixed grid instead of sending each change as it comes.
// A SERVER is SCHEME HOST:PORT OPTION of its destination kind (controller/engine/
// destination_kind.h: gxp://HOST:PORT for the renderer's packets, osc://HOST:PORT for Open Sound
// Control with numbered addresses, osc://HOST:PORT?names for OSC with the scene's named
// addresses), or HOST:PORT alone for the default kind. Each function below reads the registered
// kinds unless given others.
struct ServerEntry {
    std::string kind = defaultDestinationKind().id;  // the destination kind's id
    std::string host;
    uint16_t port = 0;

    friend bool operator==(const ServerEntry&, const ServerEntry&) = default;
};

struct CommandLine {
    enum class Mode { window, headless, help, invalid };

    Mode mode = Mode::window;
    std::string settingPath;           // empty: none given
    std::vector<ServerEntry> servers;  // with --server only, in the order given
    std::optional<OscEndpoint> oscIn;  // with --osc-in only
    std::string recordTake;            // with --record only: the new take's file
    std::string playTake;              // with --play only: the take to play
    bool fixedCycle = false;           // --fixed-cycle: poll every 10 ms, as before
    std::optional<int> maxRate;        // --max-rate HZ: the most datagrams a second
    std::string error;                 // why the line is invalid
};

// The pacing `base` (the window's remembered choice) with the line's --max-rate and
// --fixed-cycle.
SendPacing pacingFor(const CommandLine& line, SendPacing base);

// Reads the arguments after the program name.
CommandLine parseCommandLine(const std::vector<std::string>& arguments,
                             DestinationKinds kinds = destinationKinds());

// The setting file named at start, made absolute against the current directory. Its folder is
// where its template, scene and puppets are looked up, and a bare file name ("show.gxs") has none:
// the scene would be sought at the root of the file system.
std::string absoluteSettingPath(const std::string& settingPath);

// "HOST:PORT" with a port from 1 to 65535; none when the text is not of that form.
std::optional<std::pair<std::string, uint16_t>> parseServer(const std::string& text);

// A SERVER of the command line (above); none when the text is not of one of its forms. The kind
// whose scheme and option frame the text most closely is taken ("osc://h:1?names" is the named
// kind, not the numbered one with the host "h:1?names").
std::optional<ServerEntry> parseServerEntry(const std::string& text,
                                            DestinationKinds kinds = destinationKinds());
// The entry as the command line writes it: "HOST:PORT" for the default kind, otherwise its
// scheme and option around HOST:PORT ("osc://HOST:PORT?names").
std::string serverEntryText(const ServerEntry& entry, DestinationKinds kinds = destinationKinds());

// The usage text printed for --help and after an invalid line, naming the forms of a SERVER.
const char* usageText();  // the registered kinds'
std::string usageText(DestinationKinds kinds);

// Runs a session without any window for the setting and server of `line` (mode headless) until
// SIGINT, SIGTERM or SIGHUP arrives, then stops it cleanly: sinks closed, devices stopped. Reports
// what it does on `out` (also every device that comes or goes, and the linked ones missing at
// the start: "Device Joystick 0: unplugged (Stage Pad)") and failures on `err`. Returns 0 after a
// clean stop (also after a played take's last frame), 1 when the setting, its scene, the server
// or a take cannot be used, 2 when the take to record exists already.
//
// Call it before any other thread of the program exists. While the files are read an end signal
// ends the program at once; before the session starts the three signals are blocked so that only
// its own wait receives them.
int runHeadless(const CommandLine& line, std::ostream& out, std::ostream& err);

}  // namespace gantrix
