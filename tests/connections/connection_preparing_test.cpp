/*
 * Drags a scripted finger over the test island and checks what the preview draws: a line through
 * the planned segments over a node, a sampled straight line over open ground, and nothing once the
 * finger lifts. The fixture finds the ghost line and the marker in the scene by name.
 */
#include "connections/connection_preparing.h"

#include <gtest/gtest.h>

#include <vector>

#include "connections/connection_island.h"

namespace hive {
namespace {

class ConnectionPreparingTest : public ConnectionIsland {
  protected:
    LineRenderer* Ghost() const { return game.Get<LineRenderer>("Ghost"); }
    GameObject* Marker() const { return game.Find("Marker"); }
    // True only when line and marker are both active. The hidden checks test each one separately,
    // because a false result here could still leave one of them showing.
    bool Shown() const { return Ghost()->gameObject().activeSelf() && Marker()->activeSelf(); }
    std::vector<Vec3> Points(const std::vector<std::string>& names) const {
        std::vector<Vec3> points;
        for (const std::string& n : names) points.push_back(At(n));
        return points;
    }
};

TEST_F(ConnectionPreparingTest, HiddenUntilADragAndAfterTheLift) {
    EXPECT_FALSE(Ghost()->gameObject().activeSelf());
    EXPECT_FALSE(Marker()->activeSelf());
    Touch({At("A"), At("C")});
    EXPECT_TRUE(Shown());
    Lift();
    EXPECT_FALSE(Ghost()->gameObject().activeSelf());
    EXPECT_FALSE(Marker()->activeSelf());
    EXPECT_EQ(Ghost()->positionCount(), 0);
}

TEST_F(ConnectionPreparingTest, OnANodeTheLineRunsThroughThePlannedSegments) {
    struct Case {
        const char* label;
        bool akBuilt;
        std::vector<std::string> drag;
        std::vector<std::string> expected;
    };
    // The expected points hold both ends of each segment, so K, where A–K ends and K–B begins,
    // appears twice.
    const std::vector<Case> cases = {
        {"finger resting on the start node", false, {"A", "A"}, {"A", "A"}},
        {"a drag split at K", false, {"A", "B"}, {"A", "K", "K", "B"}},
        {"a built segment still shows", true, {"A", "B"}, {"A", "K", "K", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // One island serves the whole table, so A–K stays built for any case that follows; the
        // case that builds it has to come last.
        if (c.akBuilt) Connect("A", "K");
        Touch(Points(c.drag));
        EXPECT_TRUE(Shown());
        EXPECT_EQ(Ghost()->positions(), Points(c.expected));
        EXPECT_EQ(Marker()->transform().position(), At(c.expected.back()) + Vec3(0, 0.1f, 0));
        Lift();
    }
}

TEST_F(ConnectionPreparingTest, OverOpenGroundAStraightLineStopsAStepShortOfTheFinger) {
    Touch({At("A"), kOpenGround});
    ASSERT_EQ(Ghost()->positionCount(), 10);
    const Vec3 a = At("A");
    for (int i = 0; i < 10; ++i) {
        // Point i lies i/10 of the way along. The last one, i = 9, is at (-3.6, 0, -0.8), while
        // the marker goes all the way to the finger at (-4, 0, 0).
        const Vec3 expected = a + (kOpenGround - a) * (static_cast<float>(i) / 10.0f);
        EXPECT_NEAR(Ghost()->GetPosition(i).x, expected.x, 1e-4f) << i;
        EXPECT_NEAR(Ghost()->GetPosition(i).z, expected.z, 1e-4f) << i;
    }
    EXPECT_NEAR(glm::length(Marker()->transform().position() - (kOpenGround + Vec3(0, 0.1f, 0))), 0.0f,
                1e-4f);

    // Off every collider nothing is raised: the last drawing stays.
    MoveOn({kOffMap});
    EXPECT_EQ(Ghost()->positionCount(), 10);
    EXPECT_TRUE(Shown());
}

}  // namespace
}  // namespace hive
