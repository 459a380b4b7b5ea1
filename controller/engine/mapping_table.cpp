/*
 * Keeps links in one ordered map and their shapings in another, where a shaping exists only beside
 * a link. Writes and both lookup methods lock the same mutex and return copies or plain results,
 * while find() and shaping() take no lock and so belong to the writing thread.
 */
#include "controller/engine/mapping_table.h"

namespace gantrix {

std::pair<MappingTable::const_iterator, bool> MappingTable::insert(const InputKey& key,
                                                                   const TargetKey& target) {
    std::lock_guard lock(guard_);
    return entries_.emplace(key, target);
}

size_t MappingTable::erase(const InputKey& key) {
    std::lock_guard lock(guard_);
    // A shaping left behind would apply to the next target inserted under this key.
    shapings_.erase(key);
    return entries_.erase(key);
}

void MappingTable::clear() {
    std::lock_guard lock(guard_);
    entries_.clear();
    shapings_.clear();
}

bool MappingTable::setShaping(const InputKey& key, const Shaping& shaping) {
    std::lock_guard lock(guard_);
    // guard_ is already held and a std::mutex must not be locked twice by one thread, hence the
    // unguarded search.
    if (findUnguarded(key) == entries_.end())
        return false;
    if (shaping.isIdentity())
        shapings_.erase(key);
    else
        shapings_[key] = shaping;
    return true;
}

Shaping MappingTable::shaping(const InputKey& key) const {
    const auto found = shapings_.find(key);
    return found == shapings_.end() ? Shaping{} : found->second;
}

std::optional<LinkTarget> MappingTable::lookupLink(const InputKey& key) const {
    std::lock_guard lock(guard_);
    const auto hit = findUnguarded(key);
    if (hit == entries_.end())
        return std::nullopt;
    // Read under the same lock as the target, so no edit can come between the two.
    const auto shaped = shapings_.find(key);
    return LinkTarget{hit->second, shaped == shapings_.end() ? Shaping{} : shaped->second};
}

MappingTable::const_iterator MappingTable::find(const InputKey& key) const {
    return findUnguarded(key);
}

std::optional<TargetKey> MappingTable::lookup(const InputKey& key) const {
    std::lock_guard lock(guard_);
    const auto hit = findUnguarded(key);
    if (hit == entries_.end())
        return std::nullopt;
    return hit->second;
}

// A lower-bound search followed by the check that the wanted key is not less than the one found.
MappingTable::const_iterator MappingTable::findUnguarded(const InputKey& key) const {
    const auto candidate = entries_.lower_bound(key);
    // With keys 0x10 and 0x12, a search for 0x11 lands on 0x12 and is rejected because 0x11 is
    // less.
    if (candidate != entries_.end() && !(key < candidate->first))
        return candidate;
    return entries_.end();
}

}  // namespace gantrix
