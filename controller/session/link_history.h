#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "controller/engine/mapping_table.h"
#include "controller/session/links.h"

namespace gantrix {

// Undo and redo of link changes, and whether the links differ from the ones last saved.
//
// It watches the links: every link, release or change of a link's shaping that changed something
// is recorded as the command that takes it back (the part and the row, or the shaping, it had
// before). Restoring a setting's links or forgetting them all starts a new history, since a
// setting's whole state cannot be taken back by one step. Undo and redo carry their commands out
// through `Links::apply`, so the observers see them like any other change.
//
// Window thread only (the main thread in headless mode), like the links.
class LinkHistory : public LinksObserver {
public:
    explicit LinkHistory(Links& links);
    ~LinkHistory() override;
    LinkHistory(const LinkHistory&) = delete;
    LinkHistory& operator=(const LinkHistory&) = delete;

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    // Takes the last change back (or does it again); returns whether there was one.
    bool undo();
    bool redo();
    // What the next undo (or redo) takes back: "Link" for a link, move or release, "<field> of
    // <part>" for a shaping ("Invert of Head turn", "Dead zone of Nod"); empty when there is none.
    std::string undoText() const;
    std::string redoText() const;

    // The links of the moment are the ones in the setting's file (after an Open or a Save).
    void markSaved();
    // Whether the links that drive a part, or their shaping, differ from the ones last marked
    // saved.
    bool isModified() const;

    void linksChanged(const LinkChange& change) override;

private:
    struct Step {
        bool shape = false;  // a change of the part's shaping, else of its row
        TreeItem part = nullptr;
        int before = 0;  // the row the step takes the part back to
        int after = 0;   // the row it takes the part to when done again
        Shaping shapingBefore{};
        Shaping shapingAfter{};
    };
    enum class Replaying { none, undo, redo };
    // Every link that drives a part, with its shaping.
    using Driving = std::map<InputKey, std::pair<TargetKey, Shaping>>;

    bool replay(std::vector<Step>& from, Replaying direction);
    std::string stepText(const Step& step) const;

    Links& links_;
    std::vector<Step> undo_;
    std::vector<Step> redo_;
    Driving saved_;
    Replaying replaying_ = Replaying::none;
};

}  // namespace gantrix
