/*
 * Each new row goes through add, which gives its entry, its text and the view's line the same
 * index; build, append and rowFor add through it. Rows are only added at the end or wiped
 * together, so an index keeps its meaning until reset. build does not clear first, so a fresh list
 * needs reset before it. rowFor relies on the kinds that build kept, and reset leaves those in
 * place.
 */
#include "controller/session/controller_list.h"

#include "controller/diag/trace.h"

namespace gantrix {

void ControllerList::reset() {
    entries_.clear();
    rows_.clear();
    if (view_)
        view_->clearRows();
    nextIndex_ = 0;
}

void ControllerList::add(const ControllerRow& row) {
    ControllerEntry made;
    made.type = row.type;
    made.id = row.id;
    made.channel = row.channel;
    // A longer name is cut silently, a shorter or empty one stays whole. links is not set here, so
    // a new row starts with 0.
    made.bitmap = row.bitmap.substr(0, ControllerEntry::kMaxBitmap);
    made.picture = row.picture;
    made.control = row.control;
    rows_.push_back(row.text);
    if (view_)
        view_->appendRow(row.text);
    entries_[nextIndex_] = std::move(made);
    ++nextIndex_;
}

int ControllerList::append(const ControllerRow& row) {
    const int index = nextIndex_;
    add(row);
    return index;
}

int ControllerList::rowFor(const InputKey& key) {
    const int found = rowOf(key);
    if (found >= 0)
        return found;
    const ControllerKind* kind = kindOfType(kinds_, key.type());
    if (kind == nullptr || !kind->rowFor)
        return found;
    const std::optional<ControllerRow> row = kind->rowFor(
        static_cast<int32_t>(key.id()), static_cast<int32_t>(key.channel()), key.control());
    return row ? append(*row) : found;
}

void ControllerList::build(const std::vector<ControllerKind>& kinds) {
    kinds_ = kinds;
    for (const ControllerKind& kind : kinds) {
        if (!kind.buildTrace.empty())
            traceToFile("%s", kind.buildTrace.c_str());
        for (const ControllerRow& row : kind.rows) add(row);
    }
}

const ControllerEntry* ControllerList::find(int row) const {
    const auto found = entries_.find(row);
    return found == entries_.end() ? nullptr : &found->second;
}

bool ControllerList::replace(int row, const ControllerEntry& changed) {
    // find, because operator[] would create an entry for an unknown index with no text behind it.
    const auto found = entries_.find(row);
    if (found == entries_.end())
        return false;
    found->second = changed;
    return true;
}

int ControllerList::rowOf(const InputKey& key) const {
    // The map runs in ascending index order, so of two rows with the same key the lower index
    // wins.
    for (const auto& [row, entry] : entries_) {
        if (entry.inputKey() == key)
            return row;
    }
    return -1;
}

std::string ControllerList::rowText(int row) const {
    if (row < 0 || row >= rowCount())
        return {};
    return rows_[static_cast<size_t>(row)];
}

bool ControllerList::setRowText(int row, std::string_view text) {
    if (row < 0 || row >= rowCount())
        return false;
    rows_[static_cast<size_t>(row)] = std::string(text);
    if (view_)
        view_->setRowText(row, rows_[static_cast<size_t>(row)]);
    return true;
}

}  // namespace gantrix
