#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "controller/engine/input_key.h"
#include "controller/engine/target_key.h"

namespace gantrix {

// The links between controllers and controllable parts: at most one target per controller key,
// kept in ascending key order.
//
// Threads: the window thread is the only writer (insert, erase, clear) and may read without a lock,
// since nothing else writes. The polling thread reads only through lookup(), which takes `guard_`;
// every write takes `guard_` too, so a lookup never sees the tree half-changed.
class MappingTable {
public:
    using Entries = std::map<InputKey, TargetKey>;
    using const_iterator = Entries::const_iterator;

    // Adds the link when the key is absent. When present, the existing entry is kept and returned
    // with `false`.
    std::pair<const_iterator, bool> insert(const InputKey& key, const TargetKey& target);
    // Removes the key's link; returns how many were removed (0 or 1).
    size_t erase(const InputKey& key);
    void clear();

    // Window thread only: the entry with exactly this key, or end().
    const_iterator find(const InputKey& key) const;
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // Any thread: the target linked to `key`, copied out under the guard.
    std::optional<TargetKey> lookup(const InputKey& key) const;

private:
    const_iterator findUnguarded(const InputKey& key) const;

    mutable std::mutex guard_;  // guards entries_ against the polling thread's lookups
    Entries entries_;
};

}  // namespace gantrix
