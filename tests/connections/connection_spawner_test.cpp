/*
 * Connects nodes through the island graph, or asks the spawner directly, and checks the lines that
 * grow between them: style, direction, order, filing under a flower zone, and timing. Growth runs
 * in routines, so a test must step frames before it looks at a finished line. The spawner lists
 * lines in the order they were made, which lets the tests pick them by index.
 */
#include "connections/connection_spawner.h"

#include <gtest/gtest.h>

#include <vector>

#include "connections/connection_island.h"
#include "platform/routine/routine_service.h"

namespace hive {
namespace {

constexpr float kDefaultWidth = 0.3f;  // the test prefabs tell the styles apart by width
constexpr float kFlowerWidth = 0.6f;

class ConnectionSpawnerTest : public ConnectionIsland {
  protected:
    void SetUp() override {
        ConnectionIsland::SetUp();
        // The event is static and so shared between spawners, but the counter belongs to the
        // fixture and starts at zero for each test.
        flowersSub = ConnectionSpawner::ConnectedWithFlowers.Subscribe([this] { ++withFlowers; });
    }
    // A grown line from `from` toward `to`: 50 points, t = i / 50, the end itself left out.
    void ExpectGrown(const LineRenderer* line, Vec3 from, Vec3 to, float width) const {
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->width(), width);
        ASSERT_EQ(line->positionCount(), 50);
        EXPECT_EQ(line->GetPosition(0), from);
        // From A (0, 0, -8) to F (6, 0, 6) the last point is (5.88, 0, 5.72).
        const Vec3 last = from + (to - from) * (49.0f / 50.0f);
        EXPECT_NEAR(glm::length(line->GetPosition(49) - last), 0.0f, 1e-5f);
    }
    int running() { return game.engine().Service<RoutineService>().runningCount(); }

    int withFlowers = 0;
    Subscription flowersSub;
};

TEST_F(ConnectionSpawnerTest, FlowerLinesGrowTowardTheZoneFromEitherDragDirection) {
    Connect("A", "F");  // dragged from the hive
    Connect("F", "C");  // dragged from the flower zone
    Connect("A", "C");  // two hives
    EXPECT_EQ(withFlowers, 2);
    game.Step(60);

    const std::vector<LineRenderer*> lines = spawner->Lines();
    ASSERT_EQ(lines.size(), 3u);
    ExpectGrown(lines[0], At("A"), At("F"), kFlowerWidth);
    ExpectGrown(lines[1], At("C"), At("F"), kFlowerWidth);
    ExpectGrown(lines[2], At("A"), At("C"), kDefaultWidth);

    // Lines are filed under the flower zone with the hive node beside each, whichever end the drag
    // began at; asking for a hive node gives null.
    const ConnectionSpawner::FlowerConnections* filed = spawner->LastFlowerConnections(V("F"));
    ASSERT_NE(filed, nullptr);
    ASSERT_EQ(filed->size(), 2u);
    EXPECT_EQ((*filed)[0].first.get(), V("A"));
    EXPECT_EQ((*filed)[0].second.get(), lines[0]);
    EXPECT_EQ((*filed)[1].first.get(), V("C"));
    EXPECT_EQ((*filed)[1].second.get(), lines[1]);
    EXPECT_EQ(spawner->LastFlowerConnections(V("A")), nullptr);
}

TEST_F(ConnectionSpawnerTest, AClearedZonesLinesAreReplacedInOrderEvenMidGrowth) {
    Connect("A", "F");
    game.Step(60);
    Connect("C", "F");
    game.Step(5);  // the second line is still growing when it is replaced
    const int flowerEvents = withFlowers;

    graph->ReplaceLastFlowerConnection(V("F"));
    game.Step(60);
    EXPECT_EQ(withFlowers, flowerEvents);  // replacements raise nothing
    EXPECT_EQ(spawner->LastFlowerConnections(V("F")), nullptr);
    const std::vector<LineRenderer*> lines = spawner->Lines();
    ASSERT_EQ(lines.size(), 2u);
    // Replacements run from the zone out to the hive, the reverse of the flower lines, and take
    // the default style.
    ExpectGrown(lines[0], At("F"), At("A"), kDefaultWidth);
    ExpectGrown(lines[1], At("F"), At("C"), kDefaultWidth);
    EXPECT_EQ(running(), 0);

    // The zone has no filed lines left, so a second call must add nothing.
    graph->ReplaceLastFlowerConnection(V("F"));
    game.Step();
    EXPECT_EQ(spawner->Lines().size(), 2u);
}

TEST_F(ConnectionSpawnerTest, FiftyPointsTakeHalfASecondOfRealTimeAtAnyTimeScale) {
    struct Case {
        float step;
        float timeScale;
    };
    for (const Case& c :
         {Case{1.0f / 60.0f, 1.0f}, Case{1.0f / 60.0f, 0.0f}, Case{0.001f, 1.0f}, Case{0.001f, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << ", time scale " << c.timeScale);
        game.time().UseFixedStep(c.step);
        // A scale of 0 stops scaled time, yet the line must still grow, so its waits have to
        // follow the unscaled clock.
        game.time().SetTimeScale(c.timeScale);
        const int linesBefore = static_cast<int>(spawner->Lines().size());
        const double start = game.time().unscaledTime();
        spawner->MakeVertexConnection(Pair("A", "C"));
        // The scene and its lines are kept through all four cases, so the new line sits at the
        // index equal to the count taken before.
        LineRenderer* line = spawner->Lines()[static_cast<size_t>(linesBefore)];
        EXPECT_EQ(line->positionCount(), 1);  // the first point comes at once

        double fullAt = -1;
        int frames = 0;
        // With a step of 0.001 s the growth needs about 500 frames; the cap of 10000 ends the loop
        // if the routine never finishes.
        while (running() > 0 && frames++ < 10000) {
            game.Step();
            EXPECT_LE(line->positionCount(), 50);
            if (fullAt < 0 && line->positionCount() == 50) fullAt = game.time().unscaledTime() - start;
        }
        const double endedAt = game.time().unscaledTime() - start;
        // 49 waits of 0.01 s come before the last point, and one more before the routine ends.
        EXPECT_GE(fullAt, 0.49 - 1e-6);
        EXPECT_GE(endedAt, 0.5 - 1e-6);
        EXPECT_EQ(line->positionCount(), 50);
    }
}

}  // namespace
}  // namespace hive
