#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace toblins {

// The names of a model written by the older LithTech exporter, which writes neither a
// set-node-flags nor an anim-bindings section: its nodes are the transforms of its hierarchy (in
// file order; the hierarchy's root is not a transform) and its animations are its animsets (in
// file order, which is the id the renderer gives them). Fed with the file's bytes piece by piece.
// A text that holds either section's keyword is not such a model: Names() then gives nothing, so
// that the ordinary scan's result stands.
class clsHierarchyScan {
public:
    void Feed(std::string_view piece);

    // True when the text held "(set-node-flags" or "(anim-binding" anywhere.
    bool HasSections() const { return hasSections_; }
    const std::vector<std::string>& Nodes() const { return nodes_; }
    const std::vector<std::string>& Animations() const { return animations_; }

private:
    enum class Step { Text, Word, AfterWord, Quoted };
    enum class Wanted { Nothing, Node, Animation };

    void Take(char c);
    void EndWord();

    Step step_ = Step::Text;
    Wanted wanted_ = Wanted::Nothing;
    int depth_ = 0;
    int hierarchyDepth_ = 0;  // the depth inside the hierarchy's brackets; 0 outside it
    bool hasSections_ = false;
    std::string word_;
    std::string quoted_;
    std::string tail_;  // the last characters read, for the section keywords
    std::vector<std::string> nodes_;
    std::vector<std::string> animations_;
};

}  // namespace toblins
