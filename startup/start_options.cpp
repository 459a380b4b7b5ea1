/*
 * Sorts out a program's command line around the window toolkit's own options. argumentsOf makes
 * the list the others work on, withoutToolkitOptions takes the toolkit's share out of it, and
 * firstRequest looks for a call for help or the version, which answer then prints. Both answer and
 * refuse return an exit code and leave the process running, so ending it is up to the caller.
 */
#include "startup/start_options.h"

#include <array>
#include <string_view>

namespace program_start {

namespace {

// The window toolkit's start options that take a value in the next argument (or after "=").
constexpr std::array<std::string_view, 14> kToolkitOptionsWithValue = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "name",          "title"};
// The toolkit's start options that stand alone.
constexpr std::array<std::string_view, 5> kToolkitFlags = {"reverse", "widgetcount", "nograb",
                                                           "dograb", "sync"};

template <size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::string_view known : names) {
        if (known == name)
            return true;
    }
    return false;
}

// How many arguments, from `index` on, a toolkit option takes: 0 when it is none.
size_t toolkitOptionLength(const std::vector<std::string>& arguments, size_t index) {
    std::string_view argument = arguments[index];
    // A lone "-" or an empty argument is not an option; the size test also protects the index
    // beside it.
    if (argument.size() < 2 || argument[0] != '-')
        return 0;
    // The toolkit reads "--style" as "-style".
    argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
    const size_t equals = argument.find('=');
    if (equals != std::string_view::npos) {
        const std::string_view name = argument.substr(0, equals);
        // The value sits in the same argument, so "--style=x" counts as 1 where "-style x" counts
        // as 2. A flag given a value, such as "-sync=1", is not matched and stays in the list.
        return contains(kToolkitOptionsWithValue, name) || name == "qmljsdebugger" ? 1 : 0;
    }
    if (contains(kToolkitFlags, argument))
        return 1;
    // The next argument is taken whatever it looks like: "-title --help" counts as 2.
    if (contains(kToolkitOptionsWithValue, argument))
        return index + 1 < arguments.size() ? 2 : 0;  // without its value it is a wrong option
    return 0;
}

}  // namespace

const char* projectVersion() {
    return GANTRIX_VERSION;
}

std::string versionLine(const std::string& program) {
    return program + " " + projectVersion();
}

std::vector<std::string> argumentsOf(int argc, char* argv[]) {
    std::vector<std::string> arguments;
    // Starts at 1 to leave out the program's own name.
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}

std::vector<std::string> withoutToolkitOptions(const std::vector<std::string>& arguments) {
    std::vector<std::string> rest;
    // The loop has no step of its own: each round either keeps one argument or skips at least one,
    // so it must end.
    for (size_t i = 0; i < arguments.size();) {
        const size_t length = toolkitOptionLength(arguments, i);
        if (length == 0)
            rest.push_back(arguments[i++]);
        else
            i += length;
    }
    return rest;
}

Request firstRequest(const std::vector<std::string>& arguments) {
    // The earliest match wins: "--version --help" asks for the version. An option's value would
    // match too, so the toolkit's options should be removed first.
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h")
            return Request::help;
        if (argument == "--version")
            return Request::version;
    }
    return Request::none;
}

// An empty result means nothing was asked for and the program should carry on; a value is the exit
// code. The usage text is written as it is, without an added line break.
std::optional<int> answer(Request request, const std::string& program, const char* usage,
                          std::ostream& out) {
    switch (request) {
        case Request::help:
            out << usage;
            return 0;
        case Request::version:
            out << versionLine(program) << "\n";
            return 0;
        case Request::none:
            break;
    }
    return std::nullopt;
}

int refuse(const std::string& program, const std::string& why, const char* usage,
           std::ostream& err) {
    err << program << ": " << why << "\n" << usage;
    // Not zero, so that scripts can tell a refused command line from an answered request.
    return 2;
}

}  // namespace program_start
