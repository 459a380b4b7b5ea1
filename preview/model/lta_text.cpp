/*
 * Builds a tree of lists, quoted names and bare words in one pass over the text. `open` is the
 * stack of lists not yet closed, with `top` at its bottom, and each new item goes into the list at
 * its end. Items keep the line they start on, and an error gives the line reached and what was
 * expected there.
 */
#include "preview/model/lta_text.h"

namespace gantrix::preview {

namespace {

// Far deeper than any exporter nests (a dozen levels), and shallow enough that walking the tree
// and freeing it, both by recursion, stay well within the stack.
constexpr std::size_t kMaxDepth = 1000;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

}  // namespace

bool parseLtaText(std::string_view text, const std::string& file, LtaItem& top, LtaError& error) {
    top = LtaItem{};
    top.line = 1;
    std::vector<LtaItem*> open{&top};
    int line = 1;
    bool strayClose = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (isSpace(c)) {
            ++i;
        } else if (c == '(') {
            // `open` also holds `top`, so 1000 nested lists are accepted and the next one is
            // refused.
            if (open.size() > kMaxDepth) {
                error = {file, line,
                         "at most " + std::to_string(kMaxDepth) + " lists inside one another"};
                return false;
            }
            // The pointers in `open` stay valid because only the innermost list grows: a list's
            // parent gets no further item until that list is popped.
            LtaItem& list = open.back()->items.emplace_back();
            list.line = line;
            open.push_back(&list);
            ++i;
        } else if (c == ')') {
            // One ')' too many is passed over; a second one is an error.
            if (open.size() == 1) {
                if (strayClose) {
                    error = {file, line, "'(' before this ')': more lists closed than opened"};
                    return false;
                }
                strayClose = true;
            } else {
                open.pop_back();
            }
            ++i;
        } else if (c == '"') {
            // There are no escapes: the next quote ends the name, even after a backslash.
            const std::size_t end = text.find('"', i + 1);
            if (end == std::string_view::npos) {
                error = {file, line, "'\"' to close the name opened here"};
                return false;
            }
            LtaItem& name = open.back()->items.emplace_back();
            name.kind = LtaItem::Kind::Name;
            name.line = line;
            name.text = text.substr(i + 1, end - i - 1);
            // A name may span lines; they are counted only now, so name.line stays at the opening
            // quote.
            for (std::size_t k = i + 1; k < end; ++k) {
                line += text[k] == '\n' ? 1 : 0;
            }
            i = end + 1;
        } else {
            const std::size_t start = i;
            // The first character is none of these, so each word takes at least one and the outer
            // loop moves on.
            while (i < text.size() && !isSpace(text[i]) && text[i] != '(' && text[i] != ')' &&
                   text[i] != '"') {
                ++i;
            }
            LtaItem& word = open.back()->items.emplace_back();
            word.kind = LtaItem::Kind::Word;
            word.line = line;
            word.text = text.substr(start, i - start);
        }
    }
    if (open.size() > 1) {
        error = {file, line,
                 "')' to close the list opened at line " + std::to_string(open.back()->line)};
        return false;
    }
    return true;
}

}  // namespace gantrix::preview
