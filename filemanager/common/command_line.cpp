/*
 * Turns the command line into either an exit status or at most one document to open. Toolkit
 * options are dropped first, then a question such as --help is answered, and only then are an
 * unknown option, a second file and an unknown extension refused, in that order, so one line gets
 * one answer. The extension check that refuses a file is the same one callers use to tell its
 * kind.
 */
#include "filemanager/common/command_line.h"

#include "startup/start_options.h"

#include <algorithm>
#include <cctype>

namespace toblins {

namespace {
constexpr const char* kProgram = "toblinsfilemanager";

// `lowerEnd` is written in lower case.
bool EndsWithIgnoringCase(std::string_view text, std::string_view lowerEnd) {
    // The length test must come first: with a text shorter than the ending, the subtraction below
    // would point before its start.
    return text.size() >= lowerEnd.size() &&
           std::equal(lowerEnd.begin(), lowerEnd.end(), text.end() - lowerEnd.size(),
                      [](char lower, char given) {
                          // std::tolower is undefined for negative values other than EOF, which a
                          // plain char of a non-ASCII name can be.
                          return std::tolower(static_cast<unsigned char>(given)) == lower;
                      });
}
}  // namespace

DocumentKind DocumentKindOf(std::string_view path) {
    if (EndsWithIgnoringCase(path, ".rgm"))
        return DocumentKind::rgm;
    if (EndsWithIgnoringCase(path, ".ssf"))
        return DocumentKind::ssf;
    if (EndsWithIgnoringCase(path, ".rgd"))
        return DocumentKind::rgd;
    return DocumentKind::none;
}

const char* UsageText() {
    return "usage: toblinsfilemanager [FILE]\n"
           "       toblinsfilemanager --help | --version\n"
           "\n"
           "Opens the editor of puppet mappings (RGM); each editor's Tools menu opens the editors\n"
           "of stage scenes (SSF) and performance descriptors (RGD). A FILE (.rgm, .ssf or .rgd)\n"
           "is opened at start in the editor of its kind, and its folder becomes the base folder.\n"
           "\n"
           "  --help, -h  print this help and exit\n"
           "  --version   print the program's version and exit\n";
}

StartRequest ReadCommandLine(int argc, char* argv[], std::ostream& out, std::ostream& err) {
    // Must precede the checks below, or "-style fusion show.rgd" would be refused for its -style.
    const auto arguments =
        program_start::withoutToolkitOptions(program_start::argumentsOf(argc, argv));
    if (const auto answered = program_start::answer(program_start::firstRequest(arguments),
                                                    kProgram, UsageText(), out))
        return {answered, {}};
    for (const std::string& argument : arguments) {
        // A lone "-" passes here and is refused further down, as a document of no known kind.
        if (argument.size() > 1 && argument[0] == '-')
            return {program_start::refuse(kProgram, "unknown option " + argument, UsageText(), err),
                    {}};
    }
    // No status and no document: the windows open empty.
    if (arguments.empty())
        return {};
    if (arguments.size() > 1)
        return {program_start::refuse(kProgram, "one file at a time, not also " + arguments[1],
                                      UsageText(), err),
                {}};
    const std::string& document = arguments.front();
    if (DocumentKindOf(document) == DocumentKind::none)
        return {program_start::refuse(kProgram,
                                      document + " is not a mapping (.rgm), scene (.ssf) or "
                                                 "performance (.rgd)",
                                      UsageText(), err),
                {}};
    return {std::nullopt, document};
}

}  // namespace toblins
