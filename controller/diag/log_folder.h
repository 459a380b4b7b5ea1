#pragma once

#include <string>
#include <string_view>

// The controller's three log files ("debug.txt", "kblog.txt", "packetlog.txt") live in one log
// folder: $XDG_STATE_HOME/gantrix/, or ~/.local/state/gantrix/ when XDG_STATE_HOME is unset.
namespace gantrix {

// The log folder with a trailing '/'. Read from the environment at each call, so a test can point
// it elsewhere; nothing is created here.
std::string logFolder();

// Creates the log folder (and its parents) when missing; false when it cannot be made.
bool ensureLogFolder();

// The full path of a log file in the log folder; creates the folder when missing so that a
// following open can succeed.
std::string logFilePath(std::string_view fileName);

}  // namespace gantrix
