#include "controller/input/published_keys.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace gantrix {
namespace {

TEST(PublishedKeysTest, KeyBitsFollowTheXKeyCodes) {
    KeyBits bits{};
    for (int code : {0, 63, 64, 65, 200, 255}) {
        setKeyBit(bits, code, true);
        EXPECT_TRUE(keyBit(bits, code)) << code;
    }
    EXPECT_EQ(bits[0], uint64_t{1} | uint64_t{1} << 63);
    EXPECT_EQ(bits[1], uint64_t{3});
    EXPECT_EQ(bits[3], uint64_t{1} << 8 | uint64_t{1} << 63);
    setKeyBit(bits, 64, false);
    EXPECT_FALSE(keyBit(bits, 64));
    EXPECT_TRUE(keyBit(bits, 65)) << "a release clears its own key only";
}

// The reader never sees half of one store and half of another: every state stored here has four
// equal words, so a torn load would show different ones.
TEST(PublishedKeysTest, ALoadSeesOneWholeStoredState) {
    PublishedKeys published;
    std::atomic<bool> enough{false};
    std::atomic<uint64_t> lastStored{0};
    std::thread writer([&] {
        for (uint64_t i = 1; !enough; ++i) {
            published.store({i, i, i, i});
            lastStored = i;
        }
    });
    uint64_t last = 0;
    for (int loads = 0; loads < 20000;) {
        KeyBits bits{};
        if (!published.load(bits))
            continue;  // met a store under way every time: allowed, the next load sees it
        ++loads;
        ASSERT_TRUE(bits[0] == bits[1] && bits[1] == bits[2] && bits[2] == bits[3])
            << bits[0] << " " << bits[1] << " " << bits[2] << " " << bits[3];
        ASSERT_GE(bits[0], last) << "states are seen in the order they were stored";
        last = bits[0];
    }
    enough = true;
    writer.join();
    KeyBits final{};
    ASSERT_TRUE(published.load(final));
    const uint64_t stored = lastStored;
    EXPECT_EQ(final, (KeyBits{stored, stored, stored, stored})) << "the last store is seen";
}

}  // namespace
}  // namespace gantrix
