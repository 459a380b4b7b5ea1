#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "controller/engine/input_key.h"
#include "controller/input/controller_kind.h"

namespace gantrix {

// One row of the controller list: which controller it offers, the picture that shows it and how
// many controllable parts are linked to it. A plain value record.
struct ControllerEntry {
    static constexpr size_t kMaxBitmap = 31;  // 32-byte field

    int32_t type = 0;     // device type code; -1 (kNoController) for "Nothing"
    int32_t id = 0;       // device index
    int32_t channel = 0;  // channel of the controller on its device
    std::string bitmap;   // picture file in "graphics\joystick\"; empty for none
    int32_t picture = 0;  // 0 the joystick picture, 1 the MIDI picture
    int32_t links = 0;    // parts linked to this controller
    // One control of a MIDI channel (MidiControl's code); 0 for all of it.
    uint16_t control = 0;

    InputKey inputKey() const { return InputKey(type, id, channel, control); }
    friend bool operator==(const ControllerEntry&, const ControllerEntry&) = default;
};

// Where the rows of the controller list are shown (the main window's list box). The list keeps
// the texts itself and tells the view of every change, so the two never disagree.
class ControllerRowsView {
public:
    virtual ~ControllerRowsView() = default;
    virtual void clearRows() = 0;
    virtual void appendRow(const std::string& text) = 0;
    virtual void setRowText(int row, const std::string& text) = 0;
};

// The list of controllers the user links controllable parts to, built from the rows of the kinds
// present, in their order; a row's position is its list index. With the default kinds these are
// the 60 rows "Nothing", fourteen rows for each of joysticks 0 to 2, sixteen MIDI channels of
// port 0 and the space bar. The devices behind the rows belong to the session.
//
// Window thread only.
class ControllerList {
public:
    static constexpr int kRows = 60;  // with the default kinds

    // The view that shows the rows; null for none (a list without a window).
    void setView(ControllerRowsView* view) { view_ = view; }

    // Erases every entry and row and sets the list-index counter to 0.
    void reset();
    // Appends the rows of every kind, in order (writing each kind's build trace first), and
    // keeps the kinds to name the rows added later.
    void build(const std::vector<ControllerKind>& kinds);

    // Appends one row after all others (a MIDI control found by learning, or named by a stored
    // link) and returns its list index.
    int append(const ControllerRow& row);
    // The row of a controller, appending the row its kind gives it when the list has none for it
    // (a MIDI control learned, a port other than the fixed rows'); -1 when the controller has no
    // row and its kind offers none.
    int rowFor(const InputKey& key);

    // The entry of a list index, or nullptr when there is none.
    const ControllerEntry* find(int row) const;
    // Stores a changed entry back under its list index; false when the index has no entry.
    bool replace(int row, const ControllerEntry& entry);
    // The first row offering this controller, or -1.
    int rowOf(const InputKey& key) const;

    // The row's current text (with its "*" when marked); empty for a row that does not exist.
    std::string rowText(int row) const;
    // Replaces a row's text; the row keeps its place. False when the row does not exist.
    bool setRowText(int row, std::string_view text);

    int rowCount() const { return static_cast<int>(rows_.size()); }
    int nextIndex() const { return nextIndex_; }
    const std::map<int32_t, ControllerEntry>& entries() const { return entries_; }

private:
    void add(const ControllerRow& row);

    ControllerRowsView* view_ = nullptr;
    std::vector<ControllerKind> kinds_;  // those of the last build
    std::map<int32_t, ControllerEntry> entries_;
    std::vector<std::string> rows_;  // the row texts, in list order
    int32_t nextIndex_ = 0;          // the next free list index
};

}  // namespace gantrix
