#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

// What every program of the project answers before it does anything else (no window, no socket,
// no log folder): --help, --version, and a wrong command line. No Qt: the tools use it too.
namespace program_start {

// The project's version, as CMake's project() names it.
const char* projectVersion();

// The one line --version prints: "<program> <version>".
std::string versionLine(const std::string& program);

// The arguments after the program name.
std::vector<std::string> argumentsOf(int argc, char* argv[]);

// The arguments without the window toolkit's own options ("-style fusion", "--platform xcb",
// "-reverse", ...), which the toolkit takes out when it starts; a window program checks the rest.
std::vector<std::string> withoutToolkitOptions(const std::vector<std::string>& arguments);

// What the arguments ask before anything else: the first of --help (-h) and --version decides.
enum class Request { none, help, version };
Request firstRequest(const std::vector<std::string>& arguments);

// Answers `request`: usage or version line on `out`, and the exit status 0. None for none.
std::optional<int> answer(Request request, const std::string& program, const char* usage,
                          std::ostream& out);

// Refuses a wrong command line: "<program>: <why>" and the usage on `err`; returns the status 2.
int refuse(const std::string& program, const std::string& why, const char* usage,
           std::ostream& err);

}  // namespace program_start
