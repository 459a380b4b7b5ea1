/*
 * Screens the command line before start-up: a question is answered, a mistake refused, and both
 * yield an exit status.
 */
#include "controller/app/program_options.h"

#include "controller/app/command_line.h"
#include "startup/start_options.h"

namespace gantrix {

std::optional<int> answerBeforeStart(int argc, char* argv[], std::ostream& out, std::ostream& err) {
    const std::vector<std::string> arguments =
        program_start::withoutToolkitOptions(program_start::argumentsOf(argc, argv));
    // Questions come before parsing, so "--version --bogus" ends with 0 and the unknown option
    // goes unmentioned.
    if (const auto answered = program_start::answer(program_start::firstRequest(arguments),
                                                    "gantrix", usageText(), out))
        return answered;
    const CommandLine line = parseCommandLine(arguments);
    if (line.mode == CommandLine::Mode::invalid)
        return program_start::refuse("gantrix", line.error, usageText(), err);
    return std::nullopt;
}

}  // namespace gantrix
