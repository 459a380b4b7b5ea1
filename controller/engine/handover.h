#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>

namespace gantrix {

// Hands a value from the polling thread to the window thread without ever making the polling
// thread wait. The polling thread builds its value in its own copy (`own()`, `publish`) and
// offers it once a cycle; an offer copies it into the shown copy only when it changed and only
// when the window does not hold the guard at that moment. Otherwise the value waits in the
// polling thread's copy for the next cycle's offer: the window sees it late, never torn, and the
// polling thread is never held up by the window.
//
// Copying keeps the shown copy's capacity, so a value of the usual size allocates nothing.
//
// Threads: `own_` and `changed_` belong to the polling thread alone (and to the window thread
// while no polling thread runs, for `reset`); `shown_` is guarded by `guard_`, which the polling
// thread only tries (never waits for); `version_` is atomic and changes only under `guard_`.
template <typename T>
class Handover {
public:
    // Polling thread: the value it builds; changes reach the window after `markChanged`.
    T& own() { return own_; }
    const T& own() const { return own_; }
    // Polling thread: `own()` differs from what was handed over last.
    void markChanged() { changed_ = true; }
    // Polling thread: `value` becomes its own copy, offered at once.
    template <typename U>
    void publish(U&& value) {
        own_ = std::forward<U>(value);
        changed_ = true;
        offer();
    }
    // Polling thread, once a cycle: hands its copy over when it changed, unless the window holds
    // the guard at this moment. True when a value was handed over.
    bool offer() {
        if (!changed_)
            return false;
        std::unique_lock lock(guard_, std::try_to_lock);
        if (!lock.owns_lock())
            return false;
        shown_ = own_;
        changed_ = false;
        version_.fetch_add(1, std::memory_order_release);
        return true;
    }

    // Any thread: grows by one with every value handed over, so a reader knows when to read.
    uint64_t version() const { return version_.load(std::memory_order_acquire); }
    // Window thread: calls `look(shown)` under the guard, so `look` copies out what it needs of
    // the value handed over last, and returns that value's version.
    template <typename Look>
    uint64_t read(Look&& look) const {
        std::lock_guard lock(guard_);
        std::forward<Look>(look)(static_cast<const T&>(shown_));
        return version_.load(std::memory_order_relaxed);
    }
    // Window thread: a copy of the value handed over last.
    T copy() const {
        std::lock_guard lock(guard_);
        return shown_;
    }
    // Window thread while no polling thread runs: both copies become `value`, as handed over.
    void reset(const T& value) {
        std::lock_guard lock(guard_);
        own_ = value;
        shown_ = value;
        changed_ = false;
        version_.fetch_add(1, std::memory_order_release);
    }

private:
    T own_;
    bool changed_ = false;
    mutable std::mutex guard_;  // guards shown_
    T shown_{};
    std::atomic<uint64_t> version_{0};
};

}  // namespace gantrix
