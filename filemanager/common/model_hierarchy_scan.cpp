/*
 * Reads bracketed text one character at a time and collects the quoted names that directly follow
 * certain words. Feed first checks for the section keywords, then passes the character to Take,
 * which tracks brackets and quotes and calls EndWord once a word is complete. All state lives in
 * members, so a word or name may be split between two pieces.
 */
#include "filemanager/common/model_hierarchy_scan.h"

namespace toblins {
namespace {

constexpr std::string_view kNodeFlags = "(set-node-flags";
constexpr std::string_view kAnimBinding = "(anim-binding";

bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

void clsHierarchyScan::Feed(std::string_view piece) {
    for (char c : piece) {
        // The ordinary scan matches its keywords anywhere, strings included; so does this check.
        tail_.push_back(c);
        // Cut to the longer keyword's 15 characters, which is enough to match either one.
        if (tail_.size() > kNodeFlags.size()) {
            tail_.erase(0, tail_.size() - kNodeFlags.size());
        }
        const std::string_view tail = tail_;
        if (tail.ends_with(kNodeFlags) || tail.ends_with(kAnimBinding)) {
            hasSections_ = true;
        }
        Take(c);
    }
}

void clsHierarchyScan::Take(char c) {
    switch (step_) {
        // Brackets inside quotes are not counted, so a name cannot shift the depth.
        case Step::Quoted:
            if (c == '"') {
                if (wanted_ == Wanted::Node) {
                    nodes_.push_back(quoted_);
                } else if (wanted_ == Wanted::Animation) {
                    animations_.push_back(quoted_);
                }
                wanted_ = Wanted::Nothing;
                quoted_.clear();
                step_ = Step::Text;
            } else if (wanted_ != Wanted::Nothing) {
                quoted_.push_back(c);
            }
            return;
        case Step::Word:
            if (isWordChar(c)) {
                word_.push_back(c);
                return;
            }
            // The character that ended the word is still handled below, so a quote right after it
            // opens the name.
            EndWord();
            [[fallthrough]];
        case Step::AfterWord:
            if (isBlank(c)) {
                return;
            }
            // Only blanks may stand between the word and its name.
            if (c != '"') {
                wanted_ = Wanted::Nothing;
            }
            step_ = Step::Text;
            break;
        case Step::Text:
            break;
    }
    // The character after a word, or one of plain text.
    if (c == '"') {
        step_ = Step::Quoted;
    } else if (c == '(') {
        ++depth_;
        word_.clear();
        step_ = Step::Word;
    } else if (c == ')') {
        // Compared before the decrement, since hierarchyDepth_ was taken after its own bracket was
        // counted.
        if (hierarchyDepth_ > 0 && depth_ == hierarchyDepth_) {
            hierarchyDepth_ = 0;
        }
        --depth_;
    }
}

void clsHierarchyScan::EndWord() {
    wanted_ = Wanted::Nothing;
    // A hierarchy nested in another leaves the outer depth in place.
    if (word_ == "hierarchy" && hierarchyDepth_ == 0) {
        hierarchyDepth_ = depth_;
    } else if (word_ == "transform" && hierarchyDepth_ > 0) {
        wanted_ = Wanted::Node;
    } else if (word_ == "animset") {
        wanted_ = Wanted::Animation;
    }
    step_ = Step::AfterWord;
}

}  // namespace toblins
