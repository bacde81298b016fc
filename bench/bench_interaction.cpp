// The queries a frame of play makes: the vertex selector sweeps a sphere from the camera
// through the finger every frame of a touch, and every press asks the UI what is under it.
// The island: 400 colliders (node boxes turned at random, storage areas, ground) and a HUD
// of 150 widgets, a few masked.

#include <benchmark/benchmark.h>

#include <memory>

#include "platform/camera/camera.h"
#include "platform/physics/physics.h"
#include "platform/ui/canvas.h"
#include "platform/ui/mask.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_system.h"

namespace hive {
namespace {

// Owns the engine that a benchmark queries. The camera is a plain pointer to a component inside
// that engine, so it is valid only as long as the engine is. Moving an Island keeps it valid,
// because the engine itself stays in place on the heap.
struct Island {
    std::unique_ptr<Engine> engine;
    Camera* camera = nullptr;
};

// Fills an empty engine through code, with no scene file. Positions, turns and panel places all
// come from the engine's one random generator, so a draw added or removed here shifts everything
// placed after it and makes timings hard to compare with earlier ones.
Island MakeIsland() {
    Island island;
    island.engine = std::make_unique<Engine>();
    Engine& e = *island.engine;
    Random& rng = e.random();
    GameObject* cam = e.CreateObject("Cam");
    cam->transform().SetPosition(Vec3(0, 30, -20));
    cam->transform().SetEulerAngles(Vec3(60, 0, 0));
    island.camera = cam->AddComponent<Camera>();
    island.camera->SetOrthographicSize(20);
    for (int i = 0; i < 400; ++i) {
        GameObject* g = e.CreateObject("Node");
        g->transform().SetPosition(
            Vec3(rng.Range(-40.0f, 40.0f), rng.Range(-12.0f, 0.0f), rng.Range(-40.0f, 40.0f)));
        g->transform().SetEulerAngles(Vec3(0, rng.Range(0.0f, 360.0f), 0));
        // Indices 0, 3, ... 399 give 134 spheres; the other 266 nodes are boxes, whose random turn
        // keeps them off the world axes.
        if (i % 3 == 0) {
            g->AddComponent<SphereCollider>()->SetRadius(0.75f);
        } else {
            g->AddComponent<BoxCollider>()->SetSize(Vec3(1.5f, 1.5f, 1.5f));
        }
    }
    GameObject* hud = e.CreateObject("Hud");
    hud->AddComponent<Canvas>();
    // 30 panels with 4 parts each make the 150 images; panels 0, 5, ... 25 carry the six masks,
    // each over its own four parts.
    for (int i = 0; i < 30; ++i) {
        GameObject* panel = e.CreateObject("Panel", &hud->transform());
        auto* rect = panel->AddComponent<RectTransform>();
        rect->SetSizeDelta(Vec2(200, 120));
        rect->SetAnchoredPosition(Vec2(rng.Range(-400.0f, 400.0f), rng.Range(-800.0f, 800.0f)));
        panel->AddComponent<UiImage>();
        if (i % 5 == 0) panel->AddComponent<Mask>();
        for (int j = 0; j < 4; ++j) {
            GameObject* child = e.CreateObject("Part", &panel->transform());
            child->AddComponent<RectTransform>()->SetSizeDelta(Vec2(40, 40));
            child->AddComponent<UiImage>();
        }
    }
    return island;
}

void BM_SphereCastFromTheFinger(benchmark::State& state) {
    Island island = MakeIsland();
    const Physics& physics = island.engine->Service<Physics>();
    float x = 0;
    int hits = 0;
    for (auto _ : state) {
        // Steps the finger across the screen so that successive casts differ: 7.3, 14.6, ...
        // 1080.4, then back to 0, a cycle of 149 rays.
        x = x > 1080 ? 0 : x + 7.3f;
        const auto hit = physics.SphereCast(island.camera->ScreenPointToRay(Vec2(x, 900)), 1.0f);
        hits += hit ? 1 : 0;
        benchmark::DoNotOptimize(hit);
    }
    state.counters["colliders"] = static_cast<double>(physics.colliderCount());
    // kAvgIterations divides the sum by the iteration count, giving the share of casts that hit,
    // from 0 to 1.
    state.counters["hit_share"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SphereCastFromTheFinger);

void BM_UiRaycast(benchmark::State& state) {
    Island island = MakeIsland();
    const UiSystem& ui = island.engine->Service<UiSystem>();
    float y = 0;
    for (auto _ : state) {
        // Walks down the middle column in 11.7 steps up to 1930.5, then restarts at 0: 166
        // different points.
        y = y > 1920 ? 0 : y + 11.7f;
        benchmark::DoNotOptimize(ui.Raycast(Vec2(540, y)));
    }
    state.counters["graphics"] = static_cast<double>(ui.GraphicsInDrawOrder().size());
}
BENCHMARK(BM_UiRaycast);

}  // namespace
}  // namespace hive

BENCHMARK_MAIN();
