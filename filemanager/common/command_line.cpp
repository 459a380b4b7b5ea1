#include "filemanager/common/command_line.h"

#include "startup/start_options.h"

namespace toblins {

namespace {
constexpr const char* kProgram = "toblinsfilemanager";
}

const char* UsageText() {
    return "usage: toblinsfilemanager\n"
           "       toblinsfilemanager --help | --version\n"
           "\n"
           "Opens the editor of puppet mappings (RGM); each editor's Tools menu opens the editors\n"
           "of stage scenes (SSF) and performance descriptors (RGD).\n"
           "\n"
           "  --help, -h  print this help and exit\n"
           "  --version   print the program's version and exit\n";
}

std::optional<int> AnswerBeforeStart(int argc, char* argv[], std::ostream& out, std::ostream& err) {
    const auto arguments =
        program_start::withoutToolkitOptions(program_start::argumentsOf(argc, argv));
    if (const auto answered = program_start::answer(program_start::firstRequest(arguments),
                                                    kProgram, UsageText(), out))
        return answered;
    if (arguments.empty())
        return std::nullopt;
    const std::string& first = arguments.front();
    if (first.size() > 1 && first[0] == '-')
        return program_start::refuse(kProgram, "unknown option " + first, UsageText(), err);
    // Files are opened from the editors' File menus, inside the base folder they set.
    return program_start::refuse(kProgram, "no file is opened at start: " + first, UsageText(),
                                 err);
}

}  // namespace toblins
