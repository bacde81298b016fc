/*
 * Checks the points a line component stores and the ribbon it adds to a render frame. Each test
 * loads a one-object scene from JSON, changes the component through its setters and reads the
 * result back, from the component in one test and from the frame in the other.
 */
#include "platform/render/line_renderer.h"

#include <gtest/gtest.h>

#include "support/test_game.h"

namespace hive {
namespace {

TEST(LineRenderer, PositionsEditAndReadWithinRange) {
    TestGame game;
    ASSERT_TRUE(game.LoadJson(R"({"objects": [{"name": "Line", "components": [
        {"type": "LineRenderer", "_positions": [[0, 0, 0], [1, 0, 0]], "_width": 0.3, "_facing": "Camera"}]}]})"));
    auto* line = game.Get<LineRenderer>("Line");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->positionCount(), 2);
    EXPECT_FLOAT_EQ(line->width(), 0.3f);
    EXPECT_EQ(line->facing(), RibbonFacing::Camera);
    line->SetPositionCount(3);
    // Growing the list fills the new point with zeros.
    EXPECT_EQ(line->GetPosition(2), Vec3(0.0f));
    line->SetPosition(2, {2, 0, 1});
    line->SetPosition(7, {9, 9, 9});   // ignored
    line->SetPosition(-1, {9, 9, 9});  // ignored
    EXPECT_EQ(line->GetPosition(2), Vec3(2, 0, 1));
    // Reading past the end gives the zero vector, matching the ignored writes above.
    EXPECT_EQ(line->GetPosition(5), Vec3(0.0f));
    // A negative count is treated as 0.
    line->SetPositionCount(-4);
    EXPECT_EQ(line->positionCount(), 0);
}

TEST(LineRenderer, AppendsARibbonOnlyWhenLiveWithASegment) {
    TestGame game;
    ASSERT_TRUE(game.LoadJson(R"({"objects": [{"name": "Line", "position": [10, 0, 0], "components": [
        {"type": "LineRenderer", "_positions": [[0, 0, 0]], "_color": "#FF0000FF"}]}]})"));
    auto* line = game.Get<LineRenderer>("Line");
    RenderFrame frame;
    line->AppendTo(frame);
    EXPECT_TRUE(frame.ribbons.empty()) << "one point is no segment";

    line->SetPositions({{0, 0, 0}, {1, 0, 0}});
    line->AppendTo(frame);
    ASSERT_EQ(frame.ribbons.size(), 1u);
    EXPECT_EQ(frame.ribbonPoints[1], Vec3(1, 0, 0)) << "world points are taken as they are";
    EXPECT_EQ(frame.ribbons[0].color, glm::vec4(1, 0, 0, 1));

    // AppendTo adds to what the frame already holds, so it has to be emptied before the next
    // count.
    frame.Clear();
    line->SetUseWorldSpace(false);
    line->AppendTo(frame);
    ASSERT_EQ(frame.ribbons.size(), 1u);
    // The object stands at x = 10, so the local point at 1 lands at 11.
    EXPECT_EQ(frame.ribbonPoints[1], Vec3(11, 0, 0)) << "local points move with the object";

    frame.Clear();
    line->SetEnabled(false);
    line->AppendTo(frame);
    EXPECT_TRUE(frame.ribbons.empty());
}

}  // namespace
}  // namespace hive
