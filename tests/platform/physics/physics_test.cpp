/*
 * Loads one small scene of colliders and checks what rays and swept spheres hit in it. The first
 * test runs a table of casts against the unchanged scene and compares collider, distance and
 * contact point. The second edits the scene between queries and expects the next query to see the
 * edit without a frame step, except after a destroy, where it steps first. Both rely on the names
 * and positions in the shared JSON.
 */
#include "platform/physics/physics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/test_game.h"

namespace hive {
namespace {

// The colliders are spread along the axes so that a cast along one axis has a known answer: Near
// then Far on +z, Turned on +x, Scaled on +y, Off in front of Ball on -x, Hidden on -y. Moving one
// changes the expected numbers in both tests.
const char* kColliders = R"({"objects": [
  {"name": "Near", "position": [0, 0, 5], "components": [{"type": "BoxCollider"}]},
  {"name": "Far", "position": [0, 0, 10], "components": [{"type": "BoxCollider"}]},
  {"name": "Turned", "position": [5, 0, 0], "rotation": [0, 45, 0],
   "components": [{"type": "BoxCollider", "_size": [2, 1, 2]}]},
  {"name": "Holder", "position": [0, 5, 0], "scale": 3, "children": [
    {"name": "Scaled", "components": [{"type": "BoxCollider"}]}]},
  {"name": "Off", "position": [-5, 0, 0], "components": [{"type": "BoxCollider", "enabled": false}]},
  {"name": "Ball", "position": [-10, 0, 0], "components": [{"type": "SphereCollider", "_radius": 1}]},
  {"name": "Hidden", "active": false, "position": [0, -5, 0], "components": [{"type": "BoxCollider"}]}
]})";

TEST(Physics, CastsFindTheNearestLiveCollider) {
    TestGame game;
    ASSERT_TRUE(game.LoadJson(kColliders));
    const float root2 = std::sqrt(2.0f);
    struct Case {
        const char* what;
        Vec3 origin, direction;
        float radius, maxDistance;
        const char* hit;  // "" for a miss
        float distance;
        Vec3 point;
    };
    // For a sphere the distance is how far its centre travels, and the point is where it touches.
    // On the edge row the centre passes 1.2 - 0.5 = 0.7 above the box top, so a radius of 1
    // touches when the centre is sqrt(1 - 0.49) = sqrt(0.51) short of the face at 4.5. On the
    // corner row the offsets are 0.6 and 0.6, which leaves sqrt(1 - 0.72) = sqrt(0.28). Turned has
    // a half diagonal of sqrt(2), hence 5 - root2.
    const Case cases[] = {
        {"nearest of two", {0, 0, 0}, {0, 0, 1}, 0, kNoDistanceLimit, "Near", 4.5f, {0, 0, 4.5f}},
        {"direction of any length", {0, 0, 0}, {0, 0, 7}, 0, kNoDistanceLimit, "Near", 4.5f, {0, 0, 4.5f}},
        {"limit short of it", {0, 0, 0}, {0, 0, 1}, 0, 4.0f, "", 0, {}},
        {"limit past it", {0, 0, 0}, {0, 0, 1}, 0, 5.0f, "Near", 4.5f, {0, 0, 4.5f}},
        {"start inside passes out", {0, 0, 5}, {0, 0, 1}, 0, kNoDistanceLimit, "Far", 4.5f, {0, 0, 9.5f}},
        {"turned box meets its corner",
         {0, 0, 0},
         {1, 0, 0},
         0,
         kNoDistanceLimit,
         "Turned",
         5 - root2,
         {5 - root2, 0, 0}},
        {"scaled through its parent",
         {0, 0, 0},
         {0, 1, 0},
         0,
         kNoDistanceLimit,
         "Scaled",
         3.5f,
         {0, 3.5f, 0}},
        {"disabled collider skipped", {0, 0, 0}, {-1, 0, 0}, 0, kNoDistanceLimit, "Ball", 9.0f, {-9, 0, 0}},
        {"inactive object skipped", {0, 0, 0}, {0, -1, 0}, 0, kNoDistanceLimit, "", 0, {}},
        {"miss", {0, 0, 0}, {1, 0, 1}, 0, kNoDistanceLimit, "", 0, {}},
        {"zero direction", {0, 0, 0}, {0, 0, 0}, 0, kNoDistanceLimit, "", 0, {}},
        {"sphere on a face", {0, 0, 0}, {0, 0, 1}, 0.5f, kNoDistanceLimit, "Near", 4.0f, {0, 0, 4.5f}},
        {"sphere on an edge",
         {0, 1.2f, 0},
         {0, 0, 1},
         1,
         kNoDistanceLimit,
         "Near",
         4.5f - std::sqrt(0.51f),
         {0, 0.5f, 4.5f}},
        {"sphere on a corner",
         {2.1f, 0, 2.1f},
         {0, 1, 0},
         1,
         kNoDistanceLimit,
         "Scaled",
         3.5f - std::sqrt(0.28f),
         {1.5f, 3.5f, 1.5f}},
        {"sphere passing a ray's miss", {0, 1.2f, 0}, {0, 0, 1}, 0, kNoDistanceLimit, "", 0, {}},
        {"sphere on a sphere", {0, 0, 0}, {-1, 0, 0}, 1, kNoDistanceLimit, "Ball", 8.0f, {-9, 0, 0}},
        {"sphere overlapping at the start", {3, 0, 0}, {1, 0, 0}, 1, kNoDistanceLimit, "", 0, {}},
    };
    const Physics& physics = game.engine().Service<Physics>();
    for (const Case& c : cases) {
        const Ray ray{c.origin, c.direction};
        // A radius of 0 in the table selects the plain ray query.
        std::optional<RaycastHit> hit = c.radius > 0 ? physics.SphereCast(ray, c.radius, c.maxDistance)
                                                     : physics.Raycast(ray, c.maxDistance);
        if (std::string(c.hit).empty()) {
            // The message is evaluated only when the expectation fails, that is when there is a
            // hit, so the empty optional is not dereferenced.
            EXPECT_FALSE(hit) << c.what << ": hit " << hit->collider->name();
            continue;
        }
        // Has to be fatal, because the lines below dereference the hit.
        ASSERT_TRUE(hit) << c.what;
        EXPECT_EQ(hit->collider->name(), c.hit) << c.what;
        EXPECT_NEAR(hit->distance, c.distance, 1e-4f) << c.what;
        EXPECT_NEAR(glm::length(hit->point - c.point), 0.0f, 1e-4f) << c.what;
    }
}

TEST(Physics, ChangesWithinAFrameAreSeenByTheNextQuery) {
    TestGame game;
    ASSERT_TRUE(game.LoadJson(kColliders));
    const Physics& physics = game.engine().Service<Physics>();
    const Ray forward{{0, 0, 0}, {0, 0, 1}};
    auto* near = game.Get<BoxCollider>("Near");

    // The box is centred on z = 5, so a depth of 3 brings its front face to 5 - 1.5 = 3.5. Moving
    // it to z = 6 below puts that face at 4.5.
    near->SetSize(Vec3(1, 1, 3));
    EXPECT_NEAR(physics.Raycast(forward)->distance, 3.5f, 1e-4f);
    game.Find("Near")->transform().SetPosition(Vec3(0, 0, 6));
    EXPECT_NEAR(physics.Raycast(forward)->distance, 4.5f, 1e-4f);
    near->SetEnabled(false);
    EXPECT_EQ(physics.Raycast(forward)->collider->name(), "Far");
    game.Find("Far")->SetActive(false);
    EXPECT_FALSE(physics.Raycast(forward));
    game.Find("Hidden")->SetActive(true);
    EXPECT_EQ(physics.Raycast(Ray{{0, 0, 0}, {0, -1, 0}})->collider->name(), "Hidden");
    // A collider added at run time counts at once, and a destroyed one stops counting when it goes.
    auto* added = game.Find("Off")->AddComponent<SphereCollider>();
    // The new sphere sits at x = -5, nearer than Ball at -10, and the object's own box collider is
    // still disabled, so the hit can only be the added one.
    EXPECT_EQ(physics.Raycast(Ray{{0, 0, 0}, {-1, 0, 0}})->collider, added);
    Destroy(game.Find("Off"));
    game.Step();
    EXPECT_EQ(physics.Raycast(Ray{{0, 0, 0}, {-1, 0, 0}})->collider->name(), "Ball");
}

}  // namespace
}  // namespace hive
