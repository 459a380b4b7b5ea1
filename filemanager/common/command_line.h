#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace toblins {

// The kinds of document the file manager edits, told apart by the file name's extension (in any
// letter case, as the desktop's file types match them).
enum class DocumentKind { none, rgm, ssf, rgd };
DocumentKind DocumentKindOf(std::string_view path);

// The usage text of toblinsfilemanager, printed for --help and after a wrong command line.
const char* UsageText();

// What the command line asks of the program: an answer already given (--help, --version, a wrong
// line), or the windows, with the one document to open at start (empty: none).
struct StartRequest {
    std::optional<int> exitStatus;  // set when the program has answered and ends
    std::string document;           // as given, of a known kind
};

// Reads the command line before any window is made. The window toolkit's options are left for
// the toolkit; of the rest, one document path of a known kind is taken.
StartRequest ReadCommandLine(int argc, char* argv[], std::ostream& out, std::ostream& err);

}  // namespace toblins
