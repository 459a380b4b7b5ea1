/*
 * Looks up and overwrites parts by their tree entry; neither method here adds one, so a part
 * unknown to the table stays unknown.
 */
#include "controller/mapping/part_table.h"

namespace gantrix {

const ControllablePart* PartTable::find(TreeItem item) const {
    if (item == nullptr)
        return nullptr;
    auto it = entries_.find(item);
    return it == entries_.end() ? nullptr : &it->second;
}

bool PartTable::replace(const ControllablePart& part) {
    auto it = entries_.find(part.item);
    if (it == entries_.end())
        return false;
    it->second = part;
    return true;
}

}  // namespace gantrix
