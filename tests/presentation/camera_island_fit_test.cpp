// The island as the player pinches and drags it on screens of every shape: the view never
// drifts off the island, and zooming out stops before the sea takes over the screen.
#include "presentation/camera_island_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/camera/camera.h"
#include "platform/camera/screen.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/ui/canvas.h"
#include "progress/store_keys.h"
#include "support/test_game.h"

namespace hive {
namespace {

struct Extent {
    float lo, hi;
};

TEST(CameraIslandFit, PinchesAndDragsKeepTheIslandFillingTheView) {
    struct Case {
        int width, height;
    } cases[] = {{1080, 1920}, {1081, 2402}, {360, 640}, {1280, 720}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        TestGame game;
        game.engine().Service<Screen>().SetSize(c.width, c.height);
        game.store().SetInt(kSavedKey, 1);
        ASSERT_TRUE(game.LoadBuildIndex(0));
        game.Step(2);
        Input& input = game.engine().Service<Input>();
        const BoxCollider* ground = game.Get<BoxCollider>("Ground");
        const Vec3 centre = ground->transform().TransformPoint(ground->center());
        const Vec3 half = 0.5f * ground->size();
        const float sea = 1.5f + 0.05f;
        const float top = c.height - 270.0f * game.Get<Canvas>("Hud")->scaleFactor();
        const float w = static_cast<float>(c.width);

        auto expectOnIsland = [&](const char* after) {
            Camera* camera = Camera::main();
            Extent x{1e9f, -1e9f}, z{1e9f, -1e9f};
            for (Vec2 corner : {Vec2(0, 0), Vec2(w, 0), Vec2(0, top), Vec2(w, top)}) {
                const Ray ray = camera->ScreenPointToRay(corner);
                const Vec3 p = ray.GetPoint(-ray.origin.y / ray.direction.y);
                x = {std::min(x.lo, p.x), std::max(x.hi, p.x)};
                z = {std::min(z.lo, p.z), std::max(z.hi, p.z)};
            }
            // Each axis: within the island and its strip of sea, or the island in the middle.
            for (auto [view, mid, h, axis] :
                 {std::tuple{x, centre.x, half.x, "x"}, std::tuple{z, centre.z, half.z, "z"}}) {
                if (view.hi - view.lo > 2 * (h + sea)) {
                    EXPECT_NEAR((view.lo + view.hi) / 2, mid, 0.05f) << after << ", along " << axis;
                } else {
                    EXPECT_GE(view.lo, mid - h - sea) << after << ", along " << axis;
                    EXPECT_LE(view.hi, mid + h + sea) << after << ", along " << axis;
                }
            }
            // Zoomed out as far as it goes, the island still covers the view on one axis at least.
            EXPECT_TRUE(x.hi - x.lo <= 2 * (half.x + sea) || z.hi - z.lo <= 2 * (half.z + sea)) << after;
        };

        // Two fingers closing, again and again: as far out as the zoom goes.
        const Vec2 mid(w / 2, top / 2);
        for (int pinch = 0; pinch < 6; ++pinch) {
            input.TouchDown(0, mid - Vec2(300, 0));
            input.TouchDown(1, mid + Vec2(300, 0));
            game.Step();
            for (int k = 1; k <= 10; ++k) {
                input.TouchMove(0, mid - Vec2(300 - 25 * k, 0));
                input.TouchMove(1, mid + Vec2(300 - 25 * k, 0));
                game.Step();
            }
            input.TouchUp(0, mid - Vec2(50, 0));
            input.TouchUp(1, mid + Vec2(50, 0));
            game.Step(2);
        }
        expectOnIsland("zoomed out");
        // One finger dragging the map down, then sideways, far past the island's edge.
        for (Vec2 step : {Vec2(0, -60), Vec2(60, 0), Vec2(0, 60), Vec2(-60, 0)}) {
            Vec2 at = mid;
            input.TouchDown(0, at);
            game.Step();
            for (int k = 0; k < 30; ++k) {
                at += step;
                at = glm::clamp(at, Vec2(1, 1), Vec2(w - 1, top - 1));
                input.TouchMove(0, at);
                game.Step();
                if (at.x <= 1 || at.y <= 1 || at.x >= w - 1 || at.y >= top - 1) {
                    input.TouchUp(0, at);
                    game.Step(2);
                    at = mid;
                    input.TouchDown(0, at);
                    game.Step();
                }
            }
            input.TouchUp(0, at);
            game.StepSeconds(0.5);
            expectOnIsland("dragged");
        }
    }
}

}  // namespace
}  // namespace hive
