/*
 * Checks a container that hands out ids made of a slot index and a generation. Erasing frees the
 * slot for reuse, and the generation tells an old id from the one now in the same slot. The tests
 * cover stale and null ids, the release of values, erasing during a walk and in-place filling.
 */
#include "platform/slot_map.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace hive {
namespace {

TEST(SlotMap, AnErasedIdFindsNothingEvenWhenItsSlotIsReused) {
    SlotMap<std::string> map;
    EXPECT_EQ(map.Get(SlotId{}), nullptr) << "the null id names nothing";
    const SlotId a = map.Insert("a");
    const SlotId b = map.Insert("b");
    EXPECT_TRUE(a);
    // Index 0 is not given to a value, which keeps a default SlotId apart from real ids.
    EXPECT_NE(a.index, 0u);
    ASSERT_NE(map.Get(a), nullptr);
    EXPECT_EQ(*map.Get(a), "a");
    EXPECT_EQ(map.size(), 2u);

    EXPECT_TRUE(map.Erase(a));
    EXPECT_FALSE(map.Erase(a)) << "a second erase of the same id does nothing";
    EXPECT_EQ(map.Get(a), nullptr);
    const SlotId c = map.Insert("c");
    EXPECT_EQ(c.index, a.index) << "the slot is reused";
    // The index is the same, so the generation has to differ.
    EXPECT_NE(c, a);
    EXPECT_EQ(map.Get(a), nullptr) << "the old id does not reach the newcomer";
    EXPECT_EQ(*map.Get(c), "c");
    EXPECT_EQ(*map.Get(b), "b");
    // The index must be checked against the number of slots before the slot is read, even when the
    // generation looks right.
    EXPECT_EQ(map.Get(SlotId{b.index + 100, b.generation}), nullptr) << "past the end";
    EXPECT_EQ(map.size(), 2u);
}

TEST(SlotMap, ErasingLetsGoOfTheValueAtOnceAndForEachMayEraseAsItGoes) {
    SlotMap<std::shared_ptr<int>> map;
    auto held = std::make_shared<int>(7);
    const SlotId id = map.Insert(held);
    EXPECT_EQ(held.use_count(), 2);
    map.Erase(id);
    // The map's copy of the pointer is gone, leaving just held.
    EXPECT_EQ(held.use_count(), 1) << "not kept until the slot is reused";

    std::vector<SlotId> ids;
    for (int i = 0; i < 5; ++i) ids.push_back(map.Insert(std::make_shared<int>(i)));
    std::vector<int> seen;
    map.ForEach([&](SlotId each, std::shared_ptr<int>& v) {
        seen.push_back(*v);
        // Erasing the entry being visited must not skip or repeat the others. 0, 2 and 4 go, so 1
        // and 3 remain.
        if (*v % 2 == 0) map.Erase(each);
    });
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.Get(ids[0]), nullptr);
    EXPECT_NE(map.Get(ids[1]), nullptr);
}

TEST(SlotMap, AnInsertFilledInPlaceStartsFromADefaultValueEvenInAReusedSlot) {
    SlotMap<std::string> map;
    map.Reserve(4);
    const SlotId a = map.Insert("left behind");
    map.Erase(a);
    const SlotId b = map.Insert();
    EXPECT_EQ(b.index, a.index);
    ASSERT_NE(map.Get(b), nullptr);
    // The reused slot must not show "left behind", since callers fill in the value after Insert
    // returns.
    EXPECT_EQ(*map.Get(b), "");
    *map.Get(b) = "filled";
    EXPECT_EQ(*map.Get(b), "filled");
    EXPECT_EQ(map.size(), 1u);
}

}  // namespace
}  // namespace hive
