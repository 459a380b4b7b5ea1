#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "controller/engine/input_key.h"
#include "controller/engine/shaping.h"
#include "controller/engine/target_key.h"

namespace gantrix {

// What the polling thread needs of one link: where it goes and how its value is shaped.
struct LinkTarget {
    TargetKey target;
    Shaping shaping;
};

// The links between controllers and controllable parts: at most one target per controller key,
// kept in ascending key order, each with its shaping (none unless set).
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
    // Sets the shaping of the key's link; false, changing nothing, when the key has no link.
    bool setShaping(const InputKey& key, const Shaping& shaping);
    // Window thread only: the shaping of the key's link (the identity when there is none).
    Shaping shaping(const InputKey& key) const;
    // Removes the key's link and its shaping; returns how many were removed (0 or 1).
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
    // Any thread: the target and shaping linked to `key`, copied out under the guard.
    std::optional<LinkTarget> lookupLink(const InputKey& key) const;

private:
    const_iterator findUnguarded(const InputKey& key) const;

    // Guards entries_ and shapings_ against the polling thread's lookups.
    mutable std::mutex guard_;
    Entries entries_;
    std::map<InputKey, Shaping> shapings_;  // only links with a shaping other than the identity
};

}  // namespace gantrix
