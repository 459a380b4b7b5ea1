#pragma once

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "controller/mapping/controllable_part.h"

namespace gantrix {

// The controllable parts behind the tree: one entry per leaf, keyed by the leaf's tree entry.
// Top-level and group entries have no entry, so "not in the table" means "not a part".
// Window thread only.
class PartTable {
public:
    using Entries = std::map<TreeItem, ControllablePart>;
    using const_iterator = Entries::const_iterator;

    // Adds the part under its own `item`; an entry already there is replaced.
    void insert(const ControllablePart& part) { entries_[part.item] = part; }
    // The part of a tree entry, or nullptr when the entry is not a part.
    const ControllablePart* find(TreeItem item) const;
    // Stores a changed part back under its `item`; false (and nothing stored) when that entry is
    // not a part.
    bool replace(const ControllablePart& part);
    void clear() {
        entries_.clear();
        order_.clear();
    }
    // The parts' entries in the order the tree shows them, told by whoever builds the tree.
    void setDisplayOrder(std::vector<TreeItem> items) { order_ = std::move(items); }
    const std::vector<TreeItem>& displayOrder() const { return order_; }

    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

private:
    Entries entries_;
    std::vector<TreeItem> order_;
};

}  // namespace gantrix
