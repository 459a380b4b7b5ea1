#pragma once

#include <string>
#include <string_view>
#include <vector>

// The LithTech model text as a tree of bracketed lists, words and quoted names, each with the line
// it starts on. The files exported by the engine's tools often close one list more than they open;
// one such closing bracket at the outermost level is let pass.
namespace gantrix::preview {

struct LtaItem {
    enum class Kind { List, Word, Name };
    Kind kind = Kind::List;
    int line = 0;
    std::string_view text;       // a word or a name (without its quotes); views the parsed text
    std::vector<LtaItem> items;  // a list's contents

    bool isList() const { return kind == Kind::List; }
    // The list's first word ("transform" for "(transform ...)"); empty when there is none.
    std::string_view head() const {
        return !items.empty() && items[0].kind == Kind::Word ? items[0].text : std::string_view{};
    }
};

// Where a model text breaks the form: the file, the line, and what was expected there.
struct LtaError {
    std::string file;
    int line = 0;
    std::string expected;

    std::string message() const {
        return file + ":" + std::to_string(line) + ": expected " + expected;
    }
};

// Parses `text` (kept alive by the caller while the tree is used) into `top`, a list of the
// outermost items. False, with `error` filled, on an unclosed list, a second stray ")", an
// unclosed quoted name or lists nested more than 1000 deep.
bool parseLtaText(std::string_view text, const std::string& file, LtaItem& top, LtaError& error);

}  // namespace gantrix::preview
