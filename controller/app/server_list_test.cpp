/*
 * Checks how ServerList numbers, finds, clears and cuts its records.
 */
#include "controller/app/server_list.h"

#include <gtest/gtest.h>

#include <string>

namespace gantrix {
namespace {

TEST(ServerList, NumbersRecordsFromOneAndStartsAgainWhenCleared) {
    ServerList list;
    EXPECT_EQ(list.lastServer(), 0);
    EXPECT_EQ(list.find(1), nullptr);
    EXPECT_EQ(list.add("127.0.0.1", 6000, "This Computer"), 1);
    EXPECT_EQ(list.add("stage.local", 7000, "Stage"), 2);
    ASSERT_NE(list.find(2), nullptr);
    // The comparison includes the kind, which both sides leave at its default.
    EXPECT_EQ(*list.find(2), (ServerRecord{"stage.local", 7000, "Stage"}));
    // Neither 0 nor 3, one past the last number, has a record.
    EXPECT_EQ(list.find(0), nullptr);
    EXPECT_EQ(list.find(3), nullptr);

    list.clear();
    EXPECT_EQ(list.lastServer(), 0);
    EXPECT_EQ(list.size(), 0u);
    // The number is 1 again, not 3.
    EXPECT_EQ(list.add("10.0.0.1", 1, "A"), 1);
    EXPECT_EQ(list.find(1)->address, "10.0.0.1");
}

TEST(ServerList, AddressAndNicknameAreCutToTheirFieldWidths) {
    ServerList list;
    // Both texts exceed their limits: 200 against 127 and 100 against 69.
    list.add(std::string(200, 'a'), 6000, std::string(100, 'n'));
    EXPECT_EQ(list.find(1)->address, std::string(127, 'a'));
    EXPECT_EQ(list.find(1)->nickname, std::string(69, 'n'));
}

}  // namespace
}  // namespace gantrix
