#include "platform/input/input.h"

#include <gtest/gtest.h>

#include "platform/camera/camera.h"
#include "support/test_game.h"

namespace hive {
namespace {

// With no default branch a compiler can warn when a new phase is left out; the "?" at the end
// covers values outside the enum.
const char* PhaseName(TouchPhase p) {
    switch (p) {
        case TouchPhase::Began:
            return "Began";
        case TouchPhase::Moved:
            return "Moved";
        case TouchPhase::Stationary:
            return "Stationary";
        case TouchPhase::Ended:
            return "Ended";
        case TouchPhase::Canceled:
            return "Canceled";
    }
    return "?";
}

// What a frame sees: "id:Phase@x,y" for each touch, in order.
std::string Seen(const Input& input) {
    std::string out;
    for (const Touch& t : input.touches())
        out += Str(out.empty() ? "" : " ", t.fingerId, ":", PhaseName(t.phase), "@", t.position.x, ",",
                   t.position.y);
    return out;
}

TEST(Input, ReportsReachTheNextFrameOneStepPerFingerAtATime) {
    // Each frame's reports: 'd' down, 'm' move, 'u' up, 'c' cancel, with finger and x (y = x).
    struct Report {
        char kind;
        int finger;
        float x;
    };
    struct Case {
        const char* what;
        std::vector<std::vector<Report>> frames;
        // Runs parallel to frames: entry i is the text after step i, so both lists need the same
        // length.
        std::vector<std::string> seen;
    };
    const std::vector<Case> cases = {
        {"press, hold, move, lift",
         {{{'d', 0, 1}}, {}, {{'m', 0, 2}}, {{'u', 0, 3}}, {}},
         {"0:Began@1,1", "0:Stationary@1,1", "0:Moved@2,2", "0:Ended@3,3", ""}},
        {"a tap shorter than a frame is still seen down and lifting",
         {{{'d', 0, 1}, {'u', 0, 1}}, {}, {}},
         {"0:Began@1,1", "0:Ended@1,1", ""}},
        {"moves in one frame add up; a lift after them lands in the same frame",
         {{{'d', 0, 1}}, {{'m', 0, 2}, {'m', 0, 5}, {'u', 0, 6}}, {}},
         {"0:Began@1,1", "0:Ended@6,6", ""}},
        {"moves right after the press wait a frame",
         {{{'d', 0, 1}, {'m', 0, 4}}, {}},
         {"0:Began@1,1", "0:Moved@4,4"}},
        {"lifted and pressed again: a new touch the next frame",
         {{{'d', 0, 1}}, {{'u', 0, 1}, {'d', 0, 7}}, {}},
         {"0:Began@1,1", "0:Ended@1,1", "0:Began@7,7"}},
        {"two fingers keep the order they went down in; cancel ends one",
         {{{'d', 3, 1}}, {{'d', 1, 2}}, {{'c', 3, 0}}, {}},
         {"3:Began@1,1", "3:Stationary@1,1 1:Began@2,2", "3:Canceled@1,1 1:Stationary@2,2",
          "1:Stationary@2,2"}},
        {"moves and lifts of fingers that are not down are dropped",
         {{{'m', 5, 1}, {'u', 5, 1}}, {}},
         {"", ""}},
    };
    for (const Case& c : cases) {
        // A fresh game for each case keeps fingers that a script leaves down, such as finger 1 in
        // the cancel case, out of the next.
        TestGame game;
        Input& input = game.engine().Service<Input>();
        for (size_t f = 0; f < c.frames.size(); ++f) {
            for (const Report& r : c.frames[f]) {
                const Vec2 px(r.x, r.x);
                if (r.kind == 'd') input.TouchDown(r.finger, px);
                if (r.kind == 'm') input.TouchMove(r.finger, px);
                if (r.kind == 'u') input.TouchUp(r.finger, px);
                // A cancel carries no position, so the touch ends where it last was: finger 3
                // shows 1,1 although its report holds 0.
                if (r.kind == 'c') input.TouchCancel(r.finger);
            }
            // Read before the step, the text must still be that of the previous frame, or empty
            // before the first: reports just sent do not show yet.
            EXPECT_EQ(Seen(input), f == 0 ? "" : c.seen[f - 1]) << c.what << ", before frame " << f;
            game.Step();
            EXPECT_EQ(Seen(input), c.seen[f]) << c.what << ", frame " << f;
        }
    }
}

// The page keeps its drawing buffer's size while touches are in play: a tap shorter than a
// frame must hold it from its report until the frame after its lift has gone.
TEST(Input, TouchesStayInPlayFromTheirReportUntilTheirLiftHasBeenSeen) {
    TestGame game;
    Input& input = game.engine().Service<Input>();
    EXPECT_FALSE(input.touchesInPlay());
    input.TouchDown(0, Vec2(5, 5));
    input.TouchUp(0, Vec2(5, 5));
    EXPECT_TRUE(input.touchesInPlay()) << "reported, not yet played";
    game.Step();
    EXPECT_TRUE(input.touchesInPlay()) << "pressed, its lift waiting";
    game.Step();
    EXPECT_TRUE(input.touchesInPlay()) << "lifting this frame";
    game.Step();
    EXPECT_FALSE(input.touchesInPlay());
    input.TouchUp(3, Vec2(1, 1));  // a lift of no finger is dropped at the next frame
    game.Step();
    EXPECT_FALSE(input.touchesInPlay());
}

TEST(Input, TouchesAtWorldPointsGoThroughTheMainCamera) {
    TestGame game;
    Input& input = game.engine().Service<Input>();
    EXPECT_FALSE(input.TouchDownAtWorld(0, Vec3(0)));  // no camera yet
    ASSERT_TRUE(game.LoadJson(R"({"objects": [{"name": "Cam", "position": [0, 10, 0], "rotation": [90, 0, 0],
        "components": [{"type": "Camera"}]}]})"));
    ASSERT_TRUE(input.TouchDownAtWorld(0, Vec3(1, 0, 2)));
    game.Step();
    ASSERT_EQ(input.touchCount(), 1);
    const Vec3 expected = Camera::main()->WorldToScreenPoint(Vec3(1, 0, 2));
    EXPECT_EQ(input.GetTouch(0).position, Vec2(expected));
    // The point lies right of and above the spot straight below the camera, so its touch must land
    // beyond the middle of the screen, taken here as (540, 960).
    EXPECT_GT(input.GetTouch(0).position.x, 540);  // +x is to the right
    EXPECT_GT(input.GetTouch(0).position.y, 960);  // +z is up the screen
}

}  // namespace
}  // namespace hive
