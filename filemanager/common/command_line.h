#pragma once

#include <optional>
#include <ostream>

namespace toblins {

// The usage text of toblinsfilemanager, printed for --help and after a wrong command line.
const char* UsageText();

// Answers --help, --version and a wrong command line before any window is made (the program
// takes no arguments of its own; the window toolkit's options are left for the toolkit). Returns
// the exit status when it has answered, none when the program should start.
std::optional<int> AnswerBeforeStart(int argc, char* argv[], std::ostream& out, std::ostream& err);

}  // namespace toblins
