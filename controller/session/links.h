#pragma once

#include <string>
#include <utility>
#include <vector>

#include "controller/engine/input_key.h"
#include "controller/engine/mapping_table.h"
#include "controller/engine/target_key.h"
#include "controller/mapping/part_table.h"
#include "controller/session/controller_list.h"

namespace gantrix {

// One change of the links, in the one form every caller uses: link a part to a row (row 0,
// "Nothing", releases it), shape the value of a part's link, restore the links of a setting, or
// forget every link. Keeping changes as values lets them be recorded and reversed later without
// touching the callers.
struct LinkCommand {
    enum class Kind { link, restore, clear, shape };

    Kind kind = Kind::link;
    TreeItem part = nullptr;                             // link, shape: the part's tree entry
    int row = 0;                                         // link: the controller-list row
    std::vector<std::pair<InputKey, TargetKey>> stored;  // restore: the setting's links
    std::vector<std::pair<InputKey, Shaping>> shapings;  // restore: their shaping, where set
    Shaping shaping{};                                   // shape: the link's new shaping

    static LinkCommand link(TreeItem part, int row) { return {Kind::link, part, row, {}, {}}; }
    static LinkCommand release(TreeItem part) { return link(part, 0); }
    static LinkCommand restore(const MappingTable& stored);
    static LinkCommand clear() { return {Kind::clear, nullptr, 0, {}, {}}; }
    static LinkCommand shape(TreeItem part, const Shaping& shaping) {
        return {Kind::shape, part, 0, {}, {}, shaping};
    }
};

// What a command did.
enum class LinkOutcome {
    linked,    // the part is linked to the row (or released, for "Nothing")
    refused,   // the row's controller drives another part already: one part per controller
    noPart,    // the command named no part of the table
    restored,  // a setting's links were taken over
    cleared,   // every link was forgotten
    shaped,    // the part's link has the new shaping
    unlinked,  // shape: the part is linked to no controller, so there is nothing to shape
};

// What observers are told after a command changed something (never after a refusal).
struct LinkChange {
    LinkOutcome outcome = LinkOutcome::linked;
    TreeItem part = nullptr;      // linked: the part
    int row = 0;                  // linked: its new row
    int formerRow = 0;            // linked: the row it had before
    std::vector<TreeItem> parts;  // restored: the parts that got a controller, in order
    Shaping shaping{};            // shaped: the link's new shaping
    Shaping formerShaping{};      // shaped: the one it had before
};

class LinksObserver {
public:
    virtual ~LinksObserver() = default;
    // Called once per command that changed the links, after the change is complete.
    virtual void linksChanged(const LinkChange& change) = 0;
};

// Owns every link between controllers and controllable parts and keeps its three records in
// step: the mapping table the polling thread reads (controller key -> target), the controller
// rows (their link counts and "*" marks) and the parts (their row). A controller drives at most
// one part; "Nothing" (row 0) may stand behind any number of them.
//
// Window thread only (the mapping table guards itself against the polling thread's lookups).
class Links {
public:
    Links(MappingTable& table, ControllerList& controllers, PartTable& parts);

    // Carries out one command and tells the observers when it changed something.
    LinkOutcome apply(const LinkCommand& command);

    void addObserver(LinksObserver& observer);
    void removeObserver(LinksObserver& observer);

    // The row a part is linked to (0 for "Nothing"), or -1 when it is not a part.
    int rowOf(TreeItem part) const;
    // The first part, in display order, linked to a row other than "Nothing"; null for none.
    TreeItem partOf(int row) const;
    // Whether choosing the row for another part would be refused.
    bool taken(int row) const;
    // The shaping of a part's link; the identity when it has none.
    Shaping shapingOf(TreeItem part) const;
    // The shaping of a row's link; the identity when it has none. A live display shows a row's
    // output as shapeValue(shapingOfRow(row), input).
    Shaping shapingOfRow(int row) const;
    // A row's own text, without the "*" that marks it linked; empty for no row.
    std::string controllerText(int row) const;
    // A part's text in the tree and the status line: its label, then " - " and its row's text
    // unless that row is "Nothing". Empty when it is not a part.
    std::string partText(TreeItem part) const;

    const MappingTable& table() const { return table_; }
    const ControllerList& controllers() const { return controllers_; }
    const PartTable& parts() const { return parts_; }

private:
    LinkOutcome link(TreeItem item, int row, LinkChange& change);
    void restore(const LinkCommand& command, LinkChange& change);
    LinkOutcome shape(TreeItem item, const Shaping& shaping, LinkChange& change);
    void clear();
    void tell(const LinkChange& change);

    MappingTable& table_;
    ControllerList& controllers_;
    PartTable& parts_;
    std::vector<LinksObserver*> observers_;
};

}  // namespace gantrix
