#pragma once

#include <vector>

#include "controller/engine/mapping_table.h"
#include "controller/session/links.h"

namespace gantrix {

// Undo and redo of link changes, and whether the links differ from the ones last saved.
//
// It watches the links: every link or release that changed something is recorded as the command
// that takes it back (the part and the row it had before). Restoring a setting's links or
// forgetting them all starts a new history, since a setting's whole state cannot be taken back
// by one link. Undo and redo carry their commands out through `Links::apply`, so the observers
// see them like any other change.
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

    // The links of the moment are the ones in the setting's file (after an Open or a Save).
    void markSaved();
    // Whether the links that drive a part differ from the ones last marked saved.
    bool isModified() const;

    void linksChanged(const LinkChange& change) override;

private:
    struct Step {
        TreeItem part = nullptr;
        int before = 0;  // the row the step takes the part back to
        int after = 0;   // the row it takes the part to when done again
    };
    enum class Replaying { none, undo, redo };

    bool replay(std::vector<Step>& from, Replaying direction);

    Links& links_;
    std::vector<Step> undo_;
    std::vector<Step> redo_;
    MappingTable::Entries saved_;
    Replaying replaying_ = Replaying::none;
};

}  // namespace gantrix
