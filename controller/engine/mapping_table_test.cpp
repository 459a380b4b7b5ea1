#include "controller/engine/mapping_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace gantrix {
namespace {

struct PackingCase {
    int32_t type, id, channel;
    uint32_t key;
};

TEST(InputKey, PacksLowBytesOfTypeIdAndChannel) {
    const PackingCase cases[] = {
        {1, 1, 20, 0x010114},             // second joystick, button 1
        {2, 0, 57, 0x020039},             // the space bar
        {0, 0, 16, 0x000010},             // MIDI port 0, channel 16
        {-1, 0, 0, 0xFF0000},             // the "Nothing" entry
        {0x102, 0x1FF, 0x3AB, 0x02FFAB},  // only the low byte of each part counts
    };
    for (const auto& c : cases) {
        const InputKey key(c.type, c.id, c.channel);
        EXPECT_EQ(key.key, c.key) << c.type << "/" << c.id << "/" << c.channel;
    }
    const InputKey nothing(-1, 0, 0);
    EXPECT_EQ(nothing.type(), 255u);  // unpacking gives each byte back unsigned
    EXPECT_EQ(InputKey(0x010114).channel(), 20u);
    EXPECT_EQ(InputKey(0x010114).id(), 1u);
}

TEST(MappingTable, EmptyTableHasNoHit) {
    MappingTable table;
    for (uint32_t key : {0u, 0x020039u, 0xFF0000u, 0xFFFFFFu}) {
        EXPECT_EQ(table.find(InputKey(key)), table.end());
        EXPECT_FALSE(table.lookup(InputKey(key)).has_value());
    }
}

TEST(MappingTable, InsertKeepsFirstTargetUntilErased) {
    MappingTable table;
    const InputKey space(2, 0, 57);
    EXPECT_TRUE(table.insert(space, TargetKey(1, 2, 3)).second);

    const auto [existing, inserted] = table.insert(space, TargetKey(9, 9, 9));
    EXPECT_FALSE(inserted);
    EXPECT_EQ(existing->second, TargetKey(1, 2, 3));
    EXPECT_EQ(*table.lookup(space), TargetKey(1, 2, 3));

    EXPECT_EQ(table.erase(space), 1u);
    EXPECT_TRUE(table.insert(space, TargetKey(9, 9, 9)).second);
    EXPECT_EQ(*table.lookup(space), TargetKey(9, 9, 9));
}

TEST(MappingTable, EraseOfAbsentKeyChangesNothing) {
    MappingTable table;
    table.insert(InputKey(0x010114), TargetKey(1, 0, 0));
    EXPECT_EQ(table.erase(InputKey(0x010115)), 0u);
    EXPECT_EQ(table.size(), 1u);
}

TEST(MappingTable, FindsOnlyTheExactKeyAmongNeighbours) {
    MappingTable table;
    table.insert(InputKey(0x000010), TargetKey(1, 0, 0));
    table.insert(InputKey(0x000012), TargetKey(2, 0, 0));
    EXPECT_EQ(table.find(InputKey(0x000011)), table.end());  // lower bound lands on 0x12
    EXPECT_EQ(table.find(InputKey(0x000013)), table.end());  // lower bound is the end
    EXPECT_EQ(table.find(InputKey(0x000012))->second, TargetKey(2, 0, 0));
}

TEST(MappingTable, IteratesInAscendingKeyOrder) {
    MappingTable table;
    for (uint32_t key : {0x020039u, 0x000010u, 0x010114u}) table.insert(InputKey(key), TargetKey());
    std::vector<uint32_t> order;
    for (const auto& [key, target] : table) order.push_back(key.key);
    EXPECT_EQ(order, (std::vector<uint32_t>{0x000010, 0x010114, 0x020039}));
    table.clear();
    EXPECT_TRUE(table.empty());
}

// Guards the polling thread's lookups against the window thread's edits (run under
// ThreadSanitizer).
TEST(MappingTable, LookupsWhileTheWindowThreadEditsSeeWholeEntries) {
    MappingTable table;
    std::atomic<bool> done{false};
    std::atomic<int> hits{0};
    std::thread polling([&] {
        while (!done) {
            for (uint32_t key = 0; key < 64; ++key) {
                if (auto target = table.lookup(InputKey(key))) {
                    // Every target stored below carries its key in all three fields.
                    EXPECT_EQ(target->a, static_cast<int16_t>(key));
                    EXPECT_EQ(target->c, static_cast<int16_t>(key));
                    ++hits;
                }
            }
        }
    });
    for (int round = 0; round < 200; ++round) {
        for (int16_t key = 0; key < 64; ++key)
            table.insert(InputKey(uint32_t(key)), {key, key, key});
        for (int16_t key = 0; key < 64; key += 2) table.erase(InputKey(uint32_t(key)));
        if (round % 10 == 0)
            table.clear();
    }
    // The odd keys stay linked: let the polling thread see them at least once before it ends.
    while (hits.load() == 0) std::this_thread::yield();
    done = true;
    polling.join();
}

}  // namespace
}  // namespace gantrix
