/*
 * Tests two rules on the camera rig: straying beyond a radius pulls it back, and a touch sliding
 * over a node stops the map from panning. Both are seen through the rig's position and through
 * whether its drag component is enabled, which the rules switch off and on again. Each test loads
 * its own island and measures from the rig's starting position.
 */
#include "presentation/camera_bounds.h"

#include <gtest/gtest.h>

#include <vector>

#include "connections/connection_island.h"

namespace hive {
namespace {

constexpr float kRadius = 5.0f;

class BoundsIsland : public Island {
  public:
    BoundsIsland() : Island(IslandOptions{false, kRadius}) {}
    GameObject& Rig() const { return *game.Find("Rig"); }
    bool Panning() const { return game.Get<DragCamera>("Rig")->enabled(); }
};

TEST(CameraBoundsTest, PulledBackOnlyBeyondTheRadius) {
    struct Case {
        const char* label;
        Vec3 at;
        bool pulled;
    };
    // The limit is a circle and the radius itself is still allowed. On the diagonal each axis
    // stays under 5, yet the distance is about 5.09.
    const std::vector<Case> cases = {
        {"exactly at the radius", {kRadius, 0, 0}, false},
        {"exactly at the radius, behind", {0, 0, -kRadius}, false},
        {"just beyond", {kRadius + 0.001f, 0, 0}, true},
        {"beyond on a diagonal", {3.6f, 0, 3.6f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BoundsIsland island;
        island.Load();
        const Vec3 start = island.Rig().transform().position();
        island.Rig().transform().SetPosition(start + c.at);
        island.game.Step();
        EXPECT_EQ(island.Panning(), !c.pulled);
        if (!c.pulled) {
            // Longer than a whole pull-back, so a late or slow one would show as well.
            island.game.StepSeconds(0.3);
            EXPECT_EQ(island.Rig().transform().position(), start + c.at);
            continue;
        }
        // Panning stays off for the whole 0.2 s pull-back, then comes back 2 units nearer.
        island.game.StepSeconds(0.15);
        EXPECT_FALSE(island.Panning());
        island.game.StepSeconds(0.1);
        EXPECT_TRUE(island.Panning());
        // For the row just beyond the radius, 5.001 units out becomes 3.001, along the same
        // direction.
        const Vec3 expected = start + c.at - 2.0f * glm::normalize(c.at);
        EXPECT_NEAR(glm::length(island.Rig().transform().position() - expected), 0.0f, 1e-4f);
    }
}

TEST(CameraBoundsTest, NoPanningFromTheFirstFrameOverANodeUntilTheFingerLifts) {
    BoundsIsland island;
    island.Load();
    UserData::Honey = 0;  // nothing is bought: the lift alone gives panning back
    const Vec3 start = island.Rig().transform().position();

    island.Touch({island.At("A")});
    EXPECT_TRUE(island.Panning());
    island.MoveOn({island.At("C")});
    EXPECT_FALSE(island.Panning());
    // Passing over open ground does not give panning back while the finger is down.
    island.MoveOn({kOpenGround, island.At("K")});
    EXPECT_FALSE(island.Panning());
    EXPECT_EQ(island.Rig().transform().position(), start);
    island.Lift();
    EXPECT_TRUE(island.Panning());
    EXPECT_EQ(island.Rig().transform().position(), start);

    // The same slide starting on open ground pans the map.
    island.Drag({kOpenGround, kOpenGround + Vec3(0, 0, 3)});
    // The rig moves against the finger, so the ground stays under it. Three units is within the
    // radius, so no pull-back disturbs the result.
    EXPECT_NEAR(glm::length(island.Rig().transform().position() - (start - Vec3(0, 0, 3))), 0.0f, 1e-3f);
}

}  // namespace
}  // namespace hive
