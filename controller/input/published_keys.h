#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace gantrix {

// The 256 X key codes' states as bits: bit k % 64 of word k / 64 is set while X key code k is down.
using KeyBits = std::array<uint64_t, 4>;

inline void setKeyBit(KeyBits& bits, int xKeyCode, bool down) {
    const uint64_t mask = uint64_t{1} << (xKeyCode % 64);
    if (down)
        bits[xKeyCode / 64] |= mask;
    else
        bits[xKeyCode / 64] &= ~mask;
}

inline bool keyBit(const KeyBits& bits, int xKeyCode) {
    return (bits[xKeyCode / 64] >> (xKeyCode % 64)) & 1;
}

// Key states one thread publishes and another reads without a lock: a sequence counter around
// the four words (odd while a store is under way), so a load sees one whole published state.
// One writer only. A load never waits for the writer: when it keeps meeting a store under way it
// gives up, and the caller keeps what it had (the next load sees the state).
class PublishedKeys {
public:
    // The writer's thread only.
    void store(const KeyBits& bits) {
        const uint32_t sequence = sequence_.load(std::memory_order_relaxed);
        sequence_.store(sequence + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        for (size_t i = 0; i < bits.size(); ++i)
            words_[i].store(bits[i], std::memory_order_relaxed);
        sequence_.store(sequence + 2, std::memory_order_release);
    }

    // Any thread. False (bits untouched) when every try met a store under way.
    bool load(KeyBits& bits) const {
        for (int attempt = 0; attempt < 4; ++attempt) {
            const uint32_t before = sequence_.load(std::memory_order_acquire);
            if (before & 1)
                continue;
            KeyBits read;
            for (size_t i = 0; i < read.size(); ++i)
                read[i] = words_[i].load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if (sequence_.load(std::memory_order_relaxed) == before) {
                bits = read;
                return true;
            }
        }
        return false;
    }

private:
    std::atomic<uint32_t> sequence_{0};
    std::array<std::atomic<uint64_t>, 4> words_{};
};

}  // namespace gantrix
