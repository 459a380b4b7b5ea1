#pragma once

#include <optional>
#include <ostream>

namespace gantrix {

// Answers --help, --version and a wrong command line before the window toolkit, a device or a
// session starts, so that none of them opens a window, a display connection or a socket. The
// window toolkit's own options ("-style fusion") are left for the toolkit. Returns the exit
// status when the program has answered, none when it should go on.
std::optional<int> answerBeforeStart(int argc, char* argv[], std::ostream& out, std::ostream& err);

}  // namespace gantrix
