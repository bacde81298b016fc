#include <gtest/gtest.h>

#include <vector>

#include "support/test_game.h"

namespace hive {
namespace {

std::vector<Transform*> Children(const Transform& t) {
    std::vector<Transform*> out;
    for (Transform* c : t.children()) out.push_back(c);
    return out;
}

// Reads every world position, so that each transform is clean and the next move has to mark
// the ones below it again.
void ReadAll(const std::vector<GameObject*>& objects) {
    for (GameObject* g : objects) (void)g->transform().position();
}

TEST(Transform, ChildrenKeepTheirOrderAndFollowTheirParentAsTheyComeAndGo) {
    TestGame game;
    Engine& engine = game.engine();
    GameObject* parent = engine.CreateObject("P");
    GameObject* other = engine.CreateObject("Q");
    std::vector<GameObject*> kids;
    for (int i = 0; i < 6; ++i) {
        kids.push_back(engine.CreateObject(Str("C", i), &parent->transform()));
        kids.back()->transform().SetLocalPosition(Vec3(static_cast<float>(i), 0, 0));
    }
    GameObject* grandchild = engine.CreateObject("G", &kids[4]->transform());
    grandchild->transform().SetLocalPosition(Vec3(0, 1, 0));

    // The first, a middle one and the last leave; one of them comes back at the end.
    kids[0]->transform().SetParent(&other->transform(), false);
    kids[3]->transform().SetParent(nullptr, false);
    engine.DestroyImmediate(kids[5]);
    kids[0]->transform().SetParent(&parent->transform(), false);
    const std::vector<Transform*> expected{&kids[1]->transform(), &kids[2]->transform(),
                                           &kids[4]->transform(), &kids[0]->transform()};
    EXPECT_EQ(Children(parent->transform()), expected);
    ASSERT_EQ(parent->transform().childCount(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(parent->transform().GetChild(i), expected[i]);
        EXPECT_EQ(expected[i]->siblingIndex(), i);
    }
    EXPECT_TRUE(Children(other->transform()).empty());

    // Whatever hangs under the parent now follows it, down to the grandchild; what left does not.
    std::vector<GameObject*> all{parent, other, grandchild, kids[0], kids[1], kids[2], kids[3], kids[4]};
    ReadAll(all);
    parent->transform().SetPosition(Vec3(10, 0, 0));
    EXPECT_EQ(kids[0]->transform().position(), Vec3(10, 0, 0));
    EXPECT_EQ(kids[2]->transform().position(), Vec3(12, 0, 0));
    EXPECT_EQ(grandchild->transform().position(), Vec3(14, 1, 0));
    EXPECT_EQ(kids[3]->transform().position(), Vec3(3, 0, 0));
    ReadAll(all);
    other->transform().SetPosition(Vec3(0, 0, 5));
    EXPECT_EQ(kids[0]->transform().position(), Vec3(10, 0, 0));

    // A parent destroyed with its children leaves nothing behind: the entries made next (which
    // take the freed ones) start with no children and hang only where they are put.
    engine.DestroyImmediate(parent);
    GameObject* fresh = engine.CreateObject("F");
    std::vector<GameObject*> freshKids;
    for (int i = 0; i < 7; ++i) freshKids.push_back(engine.CreateObject(Str("N", i), &fresh->transform()));
    GameObject* loose = engine.CreateObject("L");
    EXPECT_EQ(Children(loose->transform()).size(), 0u);
    EXPECT_EQ(fresh->transform().childCount(), freshKids.size());
    for (GameObject* g : freshKids) EXPECT_TRUE(Children(g->transform()).empty());
    ReadAll(freshKids);
    ReadAll({fresh, loose});
    fresh->transform().SetPosition(Vec3(0, 7, 0));
    for (GameObject* g : freshKids) EXPECT_EQ(g->transform().position(), Vec3(0, 7, 0));
    EXPECT_EQ(loose->transform().position(), Vec3(0, 0, 0));
}

TEST(Transform, AFolderOfManyLetsAnyChildGoAndKeepsTheRestInOrder) {
    TestGame game;
    Engine& engine = game.engine();
    GameObject* folder = engine.CreateObject("Folder");
    GameObject* away = engine.CreateObject("Away");
    std::vector<Transform*> kids;
    for (int i = 0; i < 2000; ++i)
        kids.push_back(&engine.CreateObject(Str("K", i), &folder->transform())->transform());
    // Every third one leaves, from the back to the front; every seventh of those comes back.
    std::vector<Transform*> expected;
    std::vector<Transform*> back;
    for (int i = 1999; i >= 0; --i)
        if (i % 3 == 0) kids[i]->SetParent(&away->transform(), false);
    for (int i = 0; i < 2000; ++i) {
        if (i % 3 != 0) expected.push_back(kids[i]);
        if (i % 21 == 0) back.push_back(kids[i]);
    }
    for (Transform* t : back) t->SetParent(&folder->transform(), false);
    expected.insert(expected.end(), back.begin(), back.end());
    EXPECT_EQ(Children(folder->transform()), expected);
    EXPECT_EQ(Children(away->transform()).size(), 667u - back.size());
    EXPECT_EQ(expected.back()->siblingIndex(), expected.size() - 1);
}

// The store cuts its blocks from larger pieces of memory: a crowd spanning several pieces keeps
// every entry's own placement, rotation, scale and world matrix, none written over by a neighbour
// block's, whatever order they are written and read in.
TEST(Transform, ACrowdOverManyBlocksKeepsEachEntryItsOwn) {
    TestGame game;
    Engine& engine = game.engine();
    constexpr int kCount = 16 * static_cast<int>(detail::TransformStore::kBlockSize) + 7;
    std::vector<GameObject*> crowd;
    crowd.reserve(kCount);
    for (int i = 0; i < kCount; ++i) crowd.push_back(engine.CreateObject("C"));
    auto value = [](int i) { return static_cast<float>(i); };
    std::vector<Quat> turns(kCount);
    for (int i = kCount - 1; i >= 0; --i) {
        Transform& t = crowd[i]->transform();
        t.SetLocalPosition(Vec3(value(i), 1, 2));
        t.SetLocalRotation(QuatFromEuler(Vec3(0, value(i % 360), 0)));
        t.SetLocalScale(Vec3(1 + value(i % 7)));
        turns[i] = t.localRotation();
    }
    for (int i = 0; i < kCount; ++i) {
        const Transform& t = crowd[i]->transform();
        ASSERT_EQ(t.position(), Vec3(value(i), 1, 2)) << "entry " << i;
        ASSERT_EQ(t.localRotation(), turns[i]) << "entry " << i;
        ASSERT_EQ(t.localScale(), Vec3(1 + value(i % 7))) << "entry " << i;
        ASSERT_EQ(Vec3(t.localToWorld()[3]), Vec3(value(i), 1, 2)) << "entry " << i;
    }
}

}  // namespace
}  // namespace hive
