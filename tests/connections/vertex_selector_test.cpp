#include "connections/vertex_selector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "connections/connection_island.h"
#include "platform/math.h"
#include "progress/store_keys.h"
#include "progress/user_data.h"

namespace hive {
namespace {

// The island with a record of what the selector raised.
class SelectorIsland : public Island {
  public:
    // The base has to load first, since it finds the selector whose events are subscribed to here.
    void Load() override {
        Island::Load();
        connected = selector->VertexConnected.Subscribe([this](VertexPair pair) {
            // Segments are joined in the order they are raised, so a split drag reads A-K,K-B and
            // one comparison checks their order, ends and number.
            bought += (bought.empty() ? "" : ",") + pair.first->name() + "-" + pair.second->name();
            // Read inside the handler, so it records what the store held at that moment and not
            // after the whole purchase.
            storedAtEachSegment.push_back(game.store().GetFloat(kConnectionKoeffKey));
        });
        releasedSub = selector->VertexSelectReleased.Subscribe([this] { ++released; });
    }

    // A point of the drag: a node's name, "ground" (open ground) or "off" (no collider).
    Vec3 Point(const std::string& where) const {
        if (where == "ground") return kOpenGround;
        if (where == "off") return kOffMap;
        return At(where);
    }
    std::vector<Vec3> Points(const std::vector<std::string>& path) const {
        std::vector<Vec3> points;
        for (const std::string& p : path) points.push_back(Point(p));
        return points;
    }

    std::string bought;
    std::vector<float> storedAtEachSegment;
    int released = 0;
    Subscription connected, releasedSub;
};

class VertexSelectorTest : public ::testing::Test, public SelectorIsland {
  protected:
    void SetUp() override { Load(); }
};

struct DragCase {
    const char* label;
    std::vector<std::pair<std::string, std::string>> built;  // connected before the drag
    std::vector<std::string> path;
    std::string bought;
    // A segment's length loses its fraction before it is priced: A–K is 5.9 long and counts 5, K–B
    // is 4.9 and counts 4. At ratio 10 the drag costs 90 and leaves 85 of 175.
    int32_t honeyLeft;
    bool popupOpenAfter;
    // Release events seen: 1 for a drag that began on a selectable node, even when nothing was
    // bought, and 0 for the others.
    int released;
};

TEST(VertexSelectorDrags, DragsFromOneTable) {
    // Honey 175. A–C is 6 long in a zone of ratio 10: 60. A to B splits at K: 5 + 4, so 90.
    const std::vector<DragCase> cases = {
        {"A to C and back onto A keeps the offer; bought over A", {}, {"A", "C", "A"}, "A-C", 115, false, 1},
        {"A to C, then off every collider: kept and bought", {}, {"A", "C", "off"}, "A-C", 115, false, 1},
        {"A to C, then over open ground: withdrawn", {}, {"A", "C", "ground"}, "", 175, false, 1},
        {"onto a node whose segments are all built", {{"A", "C"}}, {"A", "C"}, "", 175, false, 1},
        {"an earlier offer's popup stays open over an all-built node",
         {{"A", "C"}},
         {"A", "K", "C"},
         "",
         175,
         true,
         1},
        {"split drag: both segments", {}, {"A", "B"}, "A-K,K-B", 85, false, 1},
        {"split drag with A-K built: only K-B, at A's ratio", {{"A", "K"}}, {"A", "B"}, "K-B", 135, false, 1},
        {"starts on open ground", {}, {"ground", "A", "C"}, "", 175, false, 0},
        {"starts off every collider", {}, {"off", "A", "C"}, "", 175, false, 0},
        {"starts on an unselectable node", {}, {"U", "A", "C"}, "", 175, false, 0},
        {"a finger resting on its start node offers nothing", {}, {"A", "A"}, "", 175, false, 1},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.label);
        SelectorIsland island;
        island.Load();
        for (const auto& [a, b] : c.built) island.Connect(a, b);
        // Empties the record after the setup connections, so that only what the drag buys is
        // compared.
        island.bought.clear();

        island.Drag(island.Points(c.path));
        EXPECT_EQ(island.bought, c.bought);
        EXPECT_EQ(UserData::Honey, c.honeyLeft);
        EXPECT_EQ(island.PopupShown(), c.popupOpenAfter);
        EXPECT_EQ(island.released, c.released);
        EXPECT_EQ(island.selector->selectedVertex(), nullptr);
        EXPECT_EQ(island.selector->pairToLink(), nullptr);
    }
}

TEST_F(VertexSelectorTest, OfferFollowsTheFingerWhileItIsDown) {
    Touch({At("A"), At("C")});
    ASSERT_NE(selector->pairToLink(), nullptr);
    EXPECT_EQ(selector->pairToLink()->second.get(), V("C"));
    EXPECT_TRUE(PopupShown());
    EXPECT_EQ(popup->currentCost(), 60);

    MoveOn({At("B")});  // from A: split at K, 90
    EXPECT_EQ(popup->currentCost(), 90);
    EXPECT_EQ(selector->preparingPairsToLink().size(), 2u);

    MoveOn({kOpenGround});
    EXPECT_EQ(selector->pairToLink(), nullptr);
    EXPECT_FALSE(popup->GetPopupState());
    Lift();
    EXPECT_EQ(bought, "");
}

TEST_F(VertexSelectorTest, OnlyTheFirstTouchIsReadAndTheReleaseWaitsForTheLastFinger) {
    ScriptedDrag first(0), second(1);
    first.Press(At("A")).MoveTo(At("C")).Hold(1).Release();
    second.Hold(1).Press(kOpenGround).MoveTo(kOffMap).Hold(2).Release();
    // Frame by frame: the second finger lands on open ground while the first rests on C, then
    // slides off the map; the first lifts, and the second is then alone over nothing.
    while (!first.done()) {
        // Both fingers queue their input before the single step, so one frame carries both
        // touches; a step between them would shift one script against the other.
        first.QueueNext(game.engine());
        second.QueueNext(game.engine());
        game.Step();
    }
    EXPECT_EQ(released, 0);
    EXPECT_NE(selector->pairToLink(), nullptr);
    EXPECT_TRUE(PopupShown());
    second.Run(game.engine());
    EXPECT_EQ(released, 1);
    EXPECT_EQ(bought, "A-C");
}

TEST_F(VertexSelectorTest, EverySegmentRaisesAndStoresTheFactor) {
    EXPECT_FALSE(game.store().HasKey(kConnectionKoeffKey));
    // The offer is priced before the factor grows, so K–B costs 40 here and not the 41 that a
    // factor of 1.03 would give.
    Drag({At("A"), At("B")});
    ASSERT_EQ(bought, "A-K,K-B");
    // Multiplied one step at a time in float, because the exact comparisons below need the same
    // rounding as the selector's own growth.
    const float once = 1.0f * 1.03f;
    const float twice = once * 1.03f;
    // Stored before each segment is raised, so the island graph sees the grown factor saved.
    EXPECT_EQ(storedAtEachSegment, (std::vector<float>{once, twice}));
    EXPECT_EQ(selector->connectionCostKoeff(), twice);
    EXPECT_EQ(game.store().GetFloat(kConnectionKoeffKey), twice);

    // The next price uses the grown factor: A–C, 60 × 1.0609.
    Touch({At("A"), At("C")});
    // 1.0609 × 60 is about 63.65, cut to 63.
    EXPECT_EQ(popup->currentCost(), TruncToInt(twice * (10.0f * 6.0f)));
    Lift();
}

TEST_F(VertexSelectorTest, HoneyOneShortBuysNothing) {
    // Buying is all or nothing: 89 honey would cover A–K alone at 50, yet neither segment is
    // built.
    UserData::Honey = 89;
    Touch({At("A"), At("B")});
    EXPECT_EQ(popup->currentCost(), 90);
    Lift();
    EXPECT_EQ(bought, "");
    EXPECT_EQ(UserData::Honey, 89);
    EXPECT_EQ(selector->connectionCostKoeff(), 1.0f);
    EXPECT_FALSE(game.store().HasKey(kConnectionKoeffKey));
    EXPECT_FALSE(popup->GetPopupState());
    EXPECT_EQ(released, 1);
}

// A bought connection the selector did not ask for (the popup raising its event from elsewhere)
// builds nothing twice.
TEST_F(VertexSelectorTest, AStrayPurchaseEventBuildsNothing) {
    Drag({At("A"), At("C")});
    ASSERT_EQ(bought, "A-C");
    // The lift has already cleared the offered pair. If this event bought again, the factor would
    // grow past 1.03.
    popup->ConnectionBought.Raise();
    EXPECT_EQ(bought, "A-C");
    EXPECT_EQ(selector->connectionCostKoeff(), 1.03f);
}

struct StoredFactorCase {
    const char* label;
    // Selects how the key is written before loading; value is used only for kind 1.
    int kind;  // 0 absent, 1 float, 2 string
    float value;
    float expected;
};

TEST(VertexSelectorFactor, ReadOnceWhenCreated) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A stored factor below 1, not finite or absurdly large falls back to the starting 1. The
    // cases place the upper limit somewhere between 5000, which is kept, and 1e30, which is not.
    const std::vector<StoredFactorCase> cases = {
        {"absent", 0, 0, 1.0f},
        {"stored", 1, 2.0f, 2.0f},
        {"not a number", 1, nan, 1.0f},
        {"negative", 1, -3.0f, 1.0f},
        {"zero", 1, 0.0f, 1.0f},
        {"a denormal", 1, std::numeric_limits<float>::denorm_min(), 1.0f},
        {"below the starting factor", 1, 0.5f, 1.0f},
        {"grown far", 1, 5000.0f, 5000.0f},
        {"absurd", 1, 1e30f, 1.0f},
        {"infinite", 1, std::numeric_limits<float>::infinity(), 1.0f},
        {"a string under the key", 2, 0, 1.0f},
    };
    for (const StoredFactorCase& c : cases) {
        SCOPED_TRACE(c.label);
        TestGame game;
        AddLinePrefabs(game.engine());
        if (c.kind == 1) game.store().SetFloat(kConnectionKoeffKey, c.value);
        // As a number 1.5 would be in range, so a result of 1 shows that text under the key is not
        // parsed.
        if (c.kind == 2) game.store().SetString(kConnectionKoeffKey, "1.5");
        // The selector reads the factor when the scene creates it, so the key must be written
        // before this call.
        ASSERT_TRUE(game.LoadJson(ConnectionIslandJson({})));
        auto* selector = game.Get<VertexSelector>("Selector");
        EXPECT_EQ(selector->connectionCostKoeff(), c.expected);
    }
}

// The factor carried onto an island that starts (just bought, "NeedLoad", or nothing logged on it
// yet) is at most the island's cap, and is stored so; a restart within an island reads what play
// left, cap or not.
TEST(VertexSelectorFactor, ANewIslandStartsAtMostAtItsCap) {
    const struct {
        const char* label;
        bool newIsland, logged;
        float stored, cap, expected;
    } cases[] = {
        {"carried past the cap", true, false, 50.0f, 3.0f, 3.0f},
        {"carried below the cap", true, false, 2.0f, 3.0f, 2.0f},
        {"carried onto an island without a cap", true, false, 50.0f, 0.0f, 50.0f},
        {"a cap below the starting factor is none", true, false, 50.0f, 0.5f, 50.0f},
        {"a restart within the island", false, true, 50.0f, 3.0f, 50.0f},
        {"an island started afresh, nothing logged yet", false, false, 50.0f, 3.0f, 3.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        IslandOptions options;
        options.startKoeffCap = c.cap;
        Island island(options);
        island.game.store().SetFloat(kConnectionKoeffKey, c.stored);
        if (c.newIsland) island.game.store().SetInt(kNeedLoadKey, 1);
        if (c.logged) {
            island.game.store().SetString("0", "connection A-C");
            island.game.store().SetInt(kActionNumberKey, 1);
        }
        island.Load();
        EXPECT_EQ(island.selector->connectionCostKoeff(), c.expected);
        EXPECT_EQ(island.game.store().GetFloat(kConnectionKoeffKey), c.expected)
            << "a restart reads the same";
    }
}

TEST(VertexSelectorFactor, WithinTheIslandTheCappedFactorGrowsAsAlways) {
    IslandOptions options;
    options.startKoeffCap = 3.0f;
    Island island(options);
    island.game.store().SetFloat(kConnectionKoeffKey, 50.0f);
    island.game.store().SetInt(kNeedLoadKey, 1);
    island.Load();
    UserData::Honey = 1000;
    island.Drag({island.At("A"), island.At("B")});  // two segments, A-K and K-B, 90 at factor 1
    EXPECT_EQ(UserData::Honey, 1000 - TruncToInt(3.0f * 90.0f));
    EXPECT_EQ(island.selector->connectionCostKoeff(), 3.0f * 1.03f * 1.03f);
    EXPECT_EQ(island.game.store().GetFloat(kConnectionKoeffKey), 3.0f * 1.03f * 1.03f);
}

TEST_F(VertexSelectorTest, ClearingTheStoreLaterLeavesTheFactorInMemory) {
    Drag({At("A"), At("C")});
    game.store().DeleteAll();
    Drag({At("A"), At("K")});  // 5 × 10 × 1.03
    EXPECT_EQ(bought, "A-C,A-K");
    // The second price is 51.5 cut to 51, which leaves 64 honey. A factor read again from the
    // emptied store would have made it 50.
    EXPECT_EQ(UserData::Honey, 175 - 60 - TruncToInt(1.03f * 50.0f));
    // The purchase writes the factor from memory back to the store, so the key returns with both
    // growths in it.
    EXPECT_EQ(game.store().GetFloat(kConnectionKoeffKey), 1.03f * 1.03f);
}

}  // namespace
}  // namespace hive
