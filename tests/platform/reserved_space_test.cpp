#include "platform/reserved_space.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/transform_store.h"
#include "support/test_game.h"

namespace hive {
namespace {

#if HIVE_RESERVED_SPACE

TEST(ReservedSpace, GrowsInPlaceFromZeroAndStopsAtWhatWasReserved) {
    constexpr size_t kPage = 64 * 1024;
    detail::ReservedSpace space;
    EXPECT_FALSE(space.Reserve(kPage, 2 * kPage)) << "less asked for than the least";
    ASSERT_TRUE(space.Reserve(4 * kPage, kPage));
    EXPECT_FALSE(space.Reserve(4 * kPage, kPage)) << "reserved once";
    ASSERT_EQ(space.reserved(), 4 * kPage);
    EXPECT_EQ(space.committed(), 0u);
    char* const start = space.data();

    ASSERT_TRUE(space.Commit(100));
    EXPECT_GE(space.committed(), 100u);
    for (size_t i = 0; i < space.committed(); ++i) ASSERT_EQ(start[i], 0) << "byte " << i;
    std::memset(start, 0x5A, space.committed());
    const size_t first = space.committed();

    // Grown to the end: the first bytes stay where and as they were, the new ones read as zero.
    ASSERT_TRUE(space.Commit(4 * kPage));
    EXPECT_EQ(space.data(), start);
    EXPECT_EQ(space.committed(), 4 * kPage);
    for (size_t i = 0; i < first; ++i) ASSERT_EQ(start[i], 0x5A) << "byte " << i;
    for (size_t i = first; i < 4 * kPage; ++i) ASSERT_EQ(start[i], 0) << "byte " << i;
    start[4 * kPage - 1] = 1;

    EXPECT_TRUE(space.Commit(kPage)) << "already usable";
    EXPECT_FALSE(space.Commit(4 * kPage + 1)) << "past the reservation";
    EXPECT_EQ(space.committed(), 4 * kPage);
    EXPECT_EQ(start[4 * kPage - 1], 1);
}

// The tweens' lane writes eight places at once where their entries are neighbours: that holds
// across the store's blocks only while all places lie in one array that never moves.
TEST(TransformStorePlaces, LieInOneArrayAcrossBlocksAndNeverMove) {
    TestGame game;
    detail::TransformStore& store = detail::TransformStore::Get();
    std::vector<GameObject*> objects;
    for (uint32_t i = 0; i < 2 * detail::TransformStore::kBlockSize + 5; ++i) {
        objects.push_back(game.engine().CreateObject("O"));
        objects.back()->transform().SetLocalPosition(Vec3(static_cast<float>(i), 1, 2));
    }
    const uint32_t base = objects[0]->transform().storeIndex();
    detail::TransformPlace* const first = &store.place(base);
    for (size_t i = 0; i < objects.size(); ++i) {
        const uint32_t index = objects[i]->transform().storeIndex();
        ASSERT_EQ(&store.place(index) - first, static_cast<ptrdiff_t>(index) - static_cast<ptrdiff_t>(base))
            << "object " << i;
    }
    // Many more entries later, the first ones are where they were, as they were.
    for (uint32_t i = 0; i < 3 * detail::TransformStore::kBlockSize; ++i) game.engine().CreateObject("More");
    EXPECT_EQ(&store.place(base), first);
    for (size_t i = 0; i < objects.size(); ++i)
        ASSERT_EQ(objects[i]->transform().localPosition(), Vec3(static_cast<float>(i), 1, 2))
            << "object " << i;
}

#endif

}  // namespace
}  // namespace hive
