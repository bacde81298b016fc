// Offscreen 720x1280 frames of an island with the bees as the argument. The goal is a
// draw count that does not grow with the bees: at most 30 calls per frame.
//  - BM_RenderFrame: a generated scene of game objects (ground, water, hills, ~50 hives,
//    ~40 flower zones of ~30 flowers, ~100 connection lines, the bees, a HUD) drawn by the
//    RenderService inside Engine::Step, as the game draws. `build_ms` is the scene walk
//    that fills the draw list; `ms_per_frame` the whole step including glFinish.
//  - BM_RenderDrawList: the renderer alone on an equivalent hand-made draw list.
// `draw_calls` counts the renderer's own glDraw* calls; glFinish makes the times the ones
// the (software) rasteriser needs. `allocs_per_frame` counts heap allocations in the step
// once warm, counted at the C allocator (allocation_counter.h): the GL driver's own, from any
// of its threads, are among them.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <new>

#include "allocation_counter.h"
#include "platform/camera/camera.h"
#include "platform/camera/screen.h"
#include "platform/device/offscreen_gl_context.h"
#include "platform/engine.h"
#include "platform/render/light.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_burst.h"
#include "platform/render/particle_system.h"
#include "platform/render/post_process.h"
#include "platform/render/render_service.h"
#include "platform/render/renderer.h"
#include "platform/resources.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_image.h"

namespace {}  // namespace

namespace hive {
namespace {

// The product is translate, then rotate, then scale, so a vertex is scaled first, turned about the
// vertical axis next and moved last. Scaling therefore never stretches the offset p, and the yaw
// turns a mesh about its own origin.
glm::mat4 At(glm::vec3 p, glm::vec3 s = glm::vec3(1.0f), float yawDegrees = 0.0f) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), p);
    m = glm::rotate(m, glm::radians(yawDegrees), glm::vec3(0, 1, 0));
    return glm::scale(m, s);
}

// Handles returned by one renderer's CreateMesh. FillFrame passes them back in its draw list, so
// the frame has to be drawn by the same renderer that BuildMeshes was given.
struct Island {
    MeshId ground, hill, water, hive, flower, plate, bee;
};

// Hive, flower and bee are merged into one mesh apiece, with part colours passed along, so a whole
// model costs FillFrame a single AddMesh and its parts share one transform.
Island BuildMeshes(Renderer& r) {
    Island i;
    i.ground = r.CreateMesh(MakeBox({1, 1, 1}));
    i.hill = r.CreateMesh(MakeSphere(0.5f, 16, 8));
    i.water = r.CreateMesh(MakeDisc(0.5f, 48));
    MeshData body = MakeCylinder(0.5f, 0.8f, 12), roof = MakeCone(0.65f, 0.6f, 12),
             door = MakeDisc(0.15f, 10);
    // Heights stack up from zero: 0.4 is half the body's 0.8, and 1.1 is that 0.8 plus half the
    // roof's 0.6. The door's rotation is multiplied on the right of At, so the disc is tipped
    // about its own centre before it moves to z 0.51, just beyond the body radius of 0.5, which
    // keeps it from being buried in the wall.
    i.hive = r.CreateMesh(CombineMeshes({{&body, At({0, 0.4f, 0}), {0.95f, 0.75f, 0.2f, 1}},
                                         {&roof, At({0, 1.1f, 0}), {0.6f, 0.35f, 0.15f, 1}},
                                         {&door,
                                          glm::rotate(At({0, 0.3f, 0.51f}), glm::radians(90.0f), {1, 0, 0}),
                                          {0.1f, 0.05f, 0.0f, 1}}}));
    MeshData stem = MakeCylinder(0.03f, 0.4f, 6), head = MakeSphere(0.08f, 8, 4), petals = MakeDisc(0.16f, 8);
    // Petals and head sit at 0.41 and 0.42, just over the 0.4 tall stem. The small steps keep the
    // flat disc from coinciding with the stem's top.
    i.flower = r.CreateMesh(CombineMeshes({{&stem, At({0, 0.2f, 0}), {0.3f, 0.6f, 0.2f, 1}},
                                           {&petals, At({0, 0.41f, 0}), {1, 1, 1, 1}},
                                           {&head, At({0, 0.42f, 0}), {1, 0.85f, 0.2f, 1}}}));
    i.plate = r.CreateMesh(MakeDisc(0.5f, 24));
    MeshData bee = MakeSphere(0.5f, 6, 3), wing = MakeDisc(0.35f, 4);
    // One wing disc is used twice, mirrored in x. The body sphere is squeezed to 0.7 by 0.6 across
    // and keeps its full length along z.
    i.bee = r.CreateMesh(CombineMeshes({{&bee, At({0, 0, 0}, {0.7f, 0.6f, 1.0f}), {1, 1, 1, 1}},
                                        {&wing, At({0.25f, 0.3f, 0}), {0.9f, 0.95f, 1, 0.9f}},
                                        {&wing, At({-0.25f, 0.3f, 0}), {0.9f, 0.95f, 1, 0.9f}}}));
    return i;
}

// Rebuilds the whole draw list for one frame. The layout depends on the arguments alone, but the
// particle system carries state from call to call and moves on by one sixtieth of a second in
// each, so calls should follow the frame order.
void FillFrame(RenderFrame& f, const Island& m, int bees, int frameIndex, ParticleSystem& particles) {
    f.Clear();
    // The camera tilts 55 degrees about x and then backs away 60 units along its own view
    // direction, which keeps the world origin in the middle of the picture. The rotation has to be
    // set before Forward is asked for. With an orthographic view the 60 units do not change the
    // size of things.
    f.camera.rotation = glm::angleAxis(glm::radians(55.0f), glm::vec3(1, 0, 0));
    f.camera.orthographicSize = 14.0f;
    f.camera.position = -f.camera.Forward() * 60.0f;
    f.AddMesh(m.water, At({0, -0.3f, 0}, {80, 1, 80}), Material{{0.2f, 0.45f, 0.9f, 0.85f}, 0.2f});
    f.AddMesh(m.ground, At({0, -0.5f, 0}, {22, 1, 30}), Material{{0.45f, 0.75f, 0.35f, 1}, 0});
    for (int h = 0; h < 6; ++h)
        f.AddMesh(m.hill, At({-8.0f + 3.2f * h, -0.3f, 12}, {3, 1.5f, 3}),
                  Material{{0.4f, 0.65f, 0.3f, 1}, 0});

    std::vector<glm::vec3> hives;
    // Ten columns by five rows: hive 0 stands at (-9, -13) and hive 49 at (9, -6.6) in x and z.
    // The positions are kept because lines and bees below start from them.
    for (int h = 0; h < 50; ++h) {
        glm::vec3 p(-9.0f + (h % 10) * 2.0f, 0, -13.0f + (h / 10) * 1.6f);
        hives.push_back(p);
        f.AddMesh(m.hive, At(p, glm::vec3(0.8f)), Material{{1, 1, 1, 1}, h % 7 == 0 ? 0.3f : 0.0f});
    }
    std::vector<glm::vec3> zones;
    // Eight columns by five rows, from (-9, -3) to (9.2, 9) in x and z, so the zones begin beyond
    // the last hive row. Their height of 0.01 separates the flat plates from height zero.
    for (int z = 0; z < 40; ++z) {
        glm::vec3 c(-9.0f + (z % 8) * 2.6f, 0.01f, -3.0f + (z / 8) * 3.0f);
        zones.push_back(c);
        f.AddMesh(m.plate, At(c, {2.2f, 1, 2.2f}), Material{{0.55f, 0.8f, 0.4f, 1}, 0});
        for (int k = 0; k < 30; ++k) {
            // A sunflower spiral: successive flowers turn by about 137.5 degrees and the radius
            // grows with the square root of k, which spreads them evenly. The last one, k = 29,
            // lies at 0.18 * 5.39 = 0.97, still inside the plate's radius of 0.5 * 2.2 = 1.1.
            float a = k * 2.39996f, r = 0.18f * std::sqrt(static_cast<float>(k));
            glm::vec4 colour = (z % 3 == 0)   ? glm::vec4(0.9f, 0.3f, 0.6f, 1)
                               : (z % 3 == 1) ? glm::vec4(0.6f, 0.4f, 1, 1)
                                              : glm::vec4(1, 0.6f, 0.2f, 1);
            f.AddMesh(m.flower, At(c + glm::vec3(std::cos(a) * r, 0, std::sin(a) * r)), Material{colour, 0});
        }
    }
    for (int l = 0; l < 100; ++l) {
        glm::vec3 a = hives[static_cast<size_t>(l % 50)], b = zones[static_cast<size_t>((l * 7) % 40)];
        // The midpoint is pushed half a unit along x so that the ribbon has a real bend to build,
        // not three points in a row.
        glm::vec3 mid = (a + b) * 0.5f + glm::vec3(0.5f, 0, 0);
        glm::vec3 pts[] = {a + glm::vec3(0, 0.05f, 0), mid + glm::vec3(0, 0.05f, 0),
                           b + glm::vec3(0, 0.05f, 0)};
        f.AddRibbon(pts, 3, 0.12f, glm::vec4(1, 1, 1, 0.8f));
    }
    float t = static_cast<float>(frameIndex) / 60.0f;
    for (int b = 0; b < bees; ++b) {
        glm::vec3 from = hives[static_cast<size_t>(b % 50)], to = zones[static_cast<size_t>(b % 40)];
        // The fraction of the way from hive to zone. A bee gains 0.3 per second, so a trip lasts
        // 200 frames and then wraps back to the hive. The 0.618 per bee spreads them along the
        // path: at time zero bee 1 is already 0.618 of the way and bee 2, at 1.236, wraps to
        // 0.236.
        float s = std::fmod(t * 0.3f + b * 0.618f, 1.0f);
        glm::vec3 p = glm::mix(from, to, s) + glm::vec3(0, 0.8f + 0.1f * std::sin(b + t * 5), 0);
        f.AddMesh(m.bee, At(p, glm::vec3(0.18f), static_cast<float>(b % 360)),
                  Material{b % 5 == 0 ? glm::vec4(0.3f, 0.6f, 1, 1) : glm::vec4(1, 0.8f, 0.1f, 1), 0.1f});
    }
    // One burst every 30 frames, moving on by a zone each time: frame 0 uses zone 0, frame 90 uses
    // zone 3, and after 1200 frames it is back at zone 0.
    if (frameIndex % 30 == 0) {
        ParticleBurstSettings burst;
        burst.position = zones[static_cast<size_t>(frameIndex / 30 % 40)];
        burst.count = 24;
        burst.color = glm::vec4(1, 0.9f, 0.4f, 1);
        particles.Burst(burst);
    }
    // Advancing comes after the burst and before AppendTo, so new particles are already in this
    // frame's list, aged by one step like the rest.
    particles.Advance(1.0f / 60.0f);
    particles.AppendTo(f.particles);

    TextLayout label;
    label.size = 22;
    for (int z = 0; z < 12; ++z) {
        // The projection uses the camera set at the top of this function and the same 720 by 1280
        // size the offscreen context has. If either differed, the labels would drift off their
        // zones.
        glm::vec2 s = f.camera.WorldToScreen(zones[static_cast<size_t>(z)], {720, 1280});
        f.AddQuad({s.x - 30, s.y + 20, 60, 26}, glm::vec4(0, 0, 0, 0.5f));
        f.AddText(std::to_string(z * 3 + 1) + "/30", {s.x - 30, s.y + 20, 60, 26}, label, glm::vec4(1));
    }
    f.AddQuad({0, 1180, 720, 100}, glm::vec4(0.1f, 0.1f, 0.15f, 0.85f));
    TextLayout title;
    title.size = 40;
    // The escaped bytes are the UTF-8 form of a middle dot, so the text does not depend on the
    // source file's encoding. The space after them also ends the hex escape, which would otherwise
    // swallow a following hex digit.
    f.AddText("Meadow Isle  \xC2\xB7  Level 3", {0, 1180, 720, 100}, title, glm::vec4(1, 0.85f, 0.3f, 1));
    f.AddMask({600, 40, 90, 90}, 1, true, glm::vec4(0.95f, 0.8f, 0.2f, 1));
    // The icon's box, 610 to 680 by 50 to 120, lies within the mask's 600 to 690 by 40 to 130. The
    // mask is queued first because InsideMask relies on a mask drawn earlier.
    UiItem& icon = f.AddQuad({610, 50, 70, 70}, glm::vec4(0.2f, 0.1f, 0, 1));
    icon.stencil = StencilMode::InsideMask;
}

// ms_per_frame spans Render and glFinish, while the library's own time per iteration also includes
// FillFrame, since timing is not paused for it. The two figures therefore differ, more so with
// many bees.
void BM_RenderDrawList(benchmark::State& state) {
    auto context = OffscreenGlContext::Create(720, 1280);
    if (!context) {
        state.SkipWithError("no offscreen OpenGL ES 3 context");
        return;
    }
    // Declared after the context it points to, so it is destroyed first, while the context still
    // exists.
    Renderer renderer(context.get());
    Island meshes = BuildMeshes(renderer);
    RenderFrame frame;
    ParticleSystem particles(11);
    const int bees = static_cast<int>(state.range(0));
    const bool post = state.range(1) != 0;
    int frameIndex = 0;
    double totalMs = 0;
    int maxDraws = 0;
    for (auto _ : state) {
        FillFrame(frame, meshes, bees, frameIndex++, particles);
        // Set on every pass after FillFrame, because that function begins by clearing the frame.
        frame.post.active = post;
        auto start = std::chrono::steady_clock::now();
        renderer.Render(frame);
        glFinish();
        totalMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // The highest count over all frames is kept, as the particles on screen vary from frame to
        // frame and the limit has to hold for the worst one.
        maxDraws = std::max(maxDraws, renderer.stats().drawCalls);
    }
    // HIVE_BENCH_SHOT=file.png keeps a picture of the last frame, to see what was measured.
    if (const char* shot = std::getenv("HIVE_BENCH_SHOT")) renderer.SaveScreenshot(shot);
    state.counters["draw_calls"] = maxDraws;
    // kAvgIterations divides the summed milliseconds by the number of iterations. The draw and
    // instance counters are plain values and must not be divided.
    state.counters["ms_per_frame"] = benchmark::Counter(totalMs, benchmark::Counter::kAvgIterations);
    state.counters["instances"] = renderer.stats().meshInstances;
}
// Zero bees gives the cost of the bare island. The last pair repeats 10000 bees with
// post-processing on, so its difference from the same count without it is the price of that pass.
// Wall time steers the iteration count, since a rasteriser may work on threads that the main
// thread's CPU time leaves out.
BENCHMARK(BM_RenderDrawList)
    ->ArgNames({"bees", "post"})
    ->Args({0, 0})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({30000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- the same island as scene objects, through the render service

std::unique_ptr<MeshAsset> Model(const char* name, int segments, std::vector<MeshPrimitive> parts,
                                 std::vector<Vec3> positions, std::vector<Vec3> scales,
                                 std::vector<Color> colors) {
    // The lists run in parallel: entry i of positions, scales and colours belongs to part i, so a
    // part added to one needs an entry in all of them.
    auto m = std::make_unique<MeshAsset>();
    m->_segments = segments;
    m->SetName(name);
    m->_parts = std::move(parts);
    m->_positions = std::move(positions);
    m->_scales = std::move(scales);
    m->_colors = std::move(colors);
    return m;
}

// The pointers refer to components of objects the engine created, so this must not be used after
// that engine is gone. Bees are stored in creation order, and MoveBees derives a bee's hive and
// zone from its index.
struct SceneIsland {
    std::vector<Transform*> bees;
    std::vector<Vec3> hives, zones;
    std::vector<ParticleBurst*> bursts;
};

// Returns a renderer that has a colour but no shape yet. The caller has to follow up with SetMesh
// or SetPrimitive.
MeshRenderer* Put(Engine& e, const char* name, Vec3 at, Vec3 scale, Color color,
                  Transform* parent = nullptr) {
    GameObject* g = e.CreateObject(name, parent);
    g->transform().SetPosition(at);
    g->transform().SetLocalScale(scale);
    auto* r = g->AddComponent<MeshRenderer>();
    r->SetColor(color);
    return r;
}

// Repeats FillFrame's positions, colours and counts with game objects. A change to the layout in
// one belongs in the other too, or the two benchmarks stop measuring equivalent scenes.
SceneIsland BuildSceneIsland(Engine& e, int bees) {
    SceneIsland island;
    Resources& res = e.resources();
    // Scales here are diameters where BuildMeshes gives radii: the roof's radius of 0.65 becomes
    // 1.3 and the body's 0.5 becomes 1. Heights carry over unchanged.
    res.Add(Model("BenchHive", 12, {MeshPrimitive::Cylinder, MeshPrimitive::Cone, MeshPrimitive::Disc},
                  {{0, 0.4f, 0}, {0, 1.1f, 0}, {0, 0.3f, 0.51f}},
                  {{1, 0.8f, 1}, {1.3f, 0.6f, 1.3f}, {0.3f, 1, 0.3f}},
                  {{0.95f, 0.75f, 0.2f, 1}, {0.6f, 0.35f, 0.15f, 1}, {0.1f, 0.05f, 0, 1}}));
    res.Add(Model("BenchFlower", 8, {MeshPrimitive::Cylinder, MeshPrimitive::Disc, MeshPrimitive::Sphere},
                  {{0, 0.2f, 0}, {0, 0.41f, 0}, {0, 0.42f, 0}},
                  {{0.06f, 0.4f, 0.06f}, {0.32f, 1, 0.32f}, {0.16f, 0.16f, 0.16f}},
                  {{0.3f, 0.6f, 0.2f, 1}, {1, 1, 1, 1}, {1, 0.85f, 0.2f, 1}}));
    res.Add(Model("BenchBee", 6, {MeshPrimitive::Sphere, MeshPrimitive::Disc, MeshPrimitive::Disc},
                  {{0, 0, 0}, {0.25f, 0.3f, 0}, {-0.25f, 0.3f, 0}},
                  {{0.7f, 0.6f, 1}, {0.7f, 1, 0.7f}, {0.7f, 1, 0.7f}},
                  {{1, 1, 1, 1}, {0.9f, 0.95f, 1, 0.9f}, {0.9f, 0.95f, 1, 0.9f}}));
    // The lookups go by the names just registered, so they have to come after the Add calls. The
    // assets were handed over to the resources, and these plain pointers are shared by all hives,
    // flowers and bees.
    auto* hiveModel = res.Load<MeshAsset>("BenchHive");
    auto* flowerModel = res.Load<MeshAsset>("BenchFlower");
    auto* beeModel = res.Load<MeshAsset>("BenchBee");

    GameObject* cam = e.CreateObject("Camera");
    cam->transform().SetRotation(glm::angleAxis(glm::radians(55.0f), Vec3(1, 0, 0)));
    // The view direction is the rotated z axis, read back from the transform, so the rotation must
    // be set before this line.
    cam->transform().SetPosition(-(cam->transform().rotation() * Vec3(0, 0, 1)) * 60.0f);
    cam->AddComponent<Camera>()->SetOrthographicSize(14.0f);
    e.CreateObject("Sun")->AddComponent<Light>();

    Put(e, "Water", {0, -0.3f, 0}, {80, 1, 80}, {0.2f, 0.45f, 0.9f, 0.85f})
        ->SetPrimitive(MeshPrimitive::Disc);
    Put(e, "Ground", {0, -0.5f, 0}, {22, 1, 30}, {0.45f, 0.75f, 0.35f, 1})->SetPrimitive(MeshPrimitive::Box);
    for (int h = 0; h < 6; ++h)
        Put(e, "Hill", {-8.0f + 3.2f * h, -0.3f, 12}, {3, 1.5f, 3}, {0.4f, 0.65f, 0.3f, 1})
            ->SetPrimitive(MeshPrimitive::Sphere);
    for (int h = 0; h < 50; ++h) {
        Vec3 p(-9.0f + (h % 10) * 2.0f, 0, -13.0f + (h / 10) * 1.6f);
        island.hives.push_back(p);
        Put(e, "Beehive", p, Vec3(0.8f), {1, 1, 1, 1})->SetMesh(hiveModel);
    }
    for (int z = 0; z < 40; ++z) {
        Vec3 c(-9.0f + (z % 8) * 2.6f, 0.01f, -3.0f + (z / 8) * 3.0f);
        island.zones.push_back(c);
        MeshRenderer* plate = Put(e, "FlowerZone", c, {2.2f, 1, 2.2f}, {0.55f, 0.8f, 0.4f, 1});
        plate->SetPrimitive(MeshPrimitive::Disc);
        const Color colour = (z % 3 == 0)   ? Color{0.9f, 0.3f, 0.6f, 1}
                             : (z % 3 == 1) ? Color{0.6f, 0.4f, 1, 1}
                                            : Color{1, 0.6f, 0.2f, 1};
        for (int k = 0; k < 30; ++k) {
            float a = k * 2.39996f, r = 0.18f * std::sqrt(static_cast<float>(k));
            Put(e, "Flower", c + Vec3(std::cos(a) * r, 0, std::sin(a) * r), Vec3(1), colour)
                ->SetMesh(flowerModel);
        }
        // One burst per zone is made up front, and bursts[z] sits at zones[z]. Playing one later
        // needs no new game object, which would otherwise add to the allocations counted in a
        // frame.
        GameObject* effect = e.CreateObject("PetalsDrop");
        effect->transform().SetPosition(c);
        auto* burst = effect->AddComponent<ParticleBurst>();
        burst->SetCount(24);
        burst->SetColor({1, 0.9f, 0.4f, 1});
        island.bursts.push_back(burst);
    }
    for (int l = 0; l < 100; ++l) {
        Vec3 a = island.hives[static_cast<size_t>(l % 50)],
             b = island.zones[static_cast<size_t>((l * 7) % 40)];
        Vec3 mid = (a + b) * 0.5f + Vec3(0.5f, 0, 0);
        auto* line = e.CreateObject("Connection")->AddComponent<LineRenderer>();
        line->SetPositions({a + Vec3(0, 0.05f, 0), mid + Vec3(0, 0.05f, 0), b + Vec3(0, 0.05f, 0)});
        line->SetWidth(0.12f);
        line->SetColor({1, 1, 1, 0.8f});
    }
    for (int b = 0; b < bees; ++b) {
        // Bees are created at their hives and get their place on the path from MoveBees before any
        // frame that is measured.
        MeshRenderer* bee = Put(e, "Bee", island.hives[static_cast<size_t>(b % 50)], Vec3(0.18f),
                                b % 5 == 0 ? Color{0.3f, 0.6f, 1, 1} : Color{1, 0.8f, 0.1f, 1});
        bee->SetMesh(beeModel);
        bee->SetEmission(0.1f);
        island.bees.push_back(&bee->transform());
    }

    GameObject* hud = e.CreateObject("Hud");
    hud->AddComponent<Canvas>();
    // Builds a small tree: a positioned parent with a dark backing and a text of the same size
    // beneath it. Backing comes before text, the order FillFrame uses for its quads and texts. The
    // children set no position of their own and so follow the parent.
    auto label = [&](const char* text, Vec2 at, Vec2 size, float fontSize) {
        GameObject* g = e.CreateObject("Label", &hud->transform());
        auto* rect = g->AddComponent<RectTransform>();
        rect->SetSizeDelta(size);
        rect->SetAnchoredPosition(at);
        auto* back = e.CreateObject("Back", &g->transform());
        auto* backRect = back->AddComponent<RectTransform>();
        backRect->SetSizeDelta(size);
        back->AddComponent<UiImage>()->SetColor({0, 0, 0, 0.5f});
        GameObject* t = e.CreateObject("Text", &g->transform());
        t->AddComponent<RectTransform>()->SetSizeDelta(size);
        auto* txt = t->AddComponent<Text>();
        txt->SetText(text);
        txt->SetFontSize(fontSize);
    };
    label("Meadow Isle  \xC2\xB7  Level 3", {0, 880}, {1080, 150}, 60);
    for (int z = 0; z < 12; ++z)
        label((std::to_string(z * 3 + 1) + "/30").c_str(), {-450.0f + 80 * z, 600}, {80, 40}, 30);
    return island;
}

// The same flight as in FillFrame, without the turn. At frame 60, bee 0 is 0.3 of the way to its
// zone and bee 2, at 0.3 + 1.236, wraps to 0.536. All bees are repositioned on each call, so the
// render service has that many changed transforms to handle.
void MoveBees(SceneIsland& island, int frameIndex) {
    const float t = static_cast<float>(frameIndex) / 60.0f;
    for (size_t b = 0; b < island.bees.size(); ++b) {
        const Vec3 from = island.hives[b % 50], to = island.zones[b % 40];
        const float s = std::fmod(t * 0.3f + static_cast<float>(b) * 0.618f, 1.0f);
        island.bees[b]->SetPosition(glm::mix(from, to, s) +
                                    Vec3(0, 0.8f + 0.1f * std::sin(static_cast<float>(b) + t * 5), 0));
    }
}

void BM_RenderFrame(benchmark::State& state) {
    if (!AllocationCounterSeesAll()) {
        state.SkipWithError("the allocation counter misses a way of allocating");
        return;
    }
    auto context = OffscreenGlContext::Create(720, 1280);
    if (!context) {
        state.SkipWithError("no offscreen OpenGL ES 3 context");
        return;
    }
    const int bees = static_cast<int>(state.range(0));
    double totalMs = 0, buildMs = 0;
    size_t allocations = 0, buildAllocs = 0;
    int maxDraws = 0;
    {
        Engine engine;
        engine.Service<Screen>().SetSize(720, 1280);
        SceneIsland island = BuildSceneIsland(engine, bees);
        auto& render = engine.Service<RenderService>();
        render.SetContext(context.get());
        int frameIndex = 0;
        engine.Step();  // Starts and the first uploads
        engine.Step();
        // The software driver compiles a shader variant the first time a draw needs it (with
        // LLVM, whose allocations the counter sees): a few frames like the measured ones, a
        // burst among them, let it do that before anything is counted.
        for (int i = 0; i < 4; ++i) {
            MoveBees(island, ++frameIndex);
            if (i == 1) island.bursts[0]->Play();
            engine.Step();
        }
        for (auto _ : state) {
            // The scene walk on its own, moved bees' matrices included, outside the timing.
            state.PauseTiming();
            MoveBees(island, ++frameIndex);
            auto buildStart = std::chrono::steady_clock::now();
            const size_t b0 = g_allocations.load();
            render.BuildFrame();
            buildAllocs += g_allocations.load() - b0;
            buildMs +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - buildStart)
                    .count();
            MoveBees(island, ++frameIndex);
            if (frameIndex % 30 < 2) island.bursts[static_cast<size_t>(frameIndex / 30 % 40)]->Play();
            state.ResumeTiming();
            auto start = std::chrono::steady_clock::now();
            const size_t allocationsBefore = g_allocations.load();
            engine.Step();
            allocations += g_allocations.load() - allocationsBefore;
            glFinish();
            totalMs +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            maxDraws = std::max(maxDraws, render.stats().drawCalls);
        }
        if (const char* shot = std::getenv("HIVE_BENCH_SHOT")) render.SaveScreenshot(shot);
        state.counters["instances"] = render.stats().meshInstances;
        render.SetContext(nullptr);
    }
    state.counters["draw_calls"] = maxDraws;
    state.counters["ms_per_frame"] = benchmark::Counter(totalMs, benchmark::Counter::kAvgIterations);
    state.counters["build_ms"] = benchmark::Counter(buildMs, benchmark::Counter::kAvgIterations);
    state.counters["build_allocs"] =
        benchmark::Counter(static_cast<double>(buildAllocs), benchmark::Counter::kAvgIterations);
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RenderFrame)
    ->ArgNames({"bees"})
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace hive

// Expands to a main function that runs the benchmarks registered above, so this source must be
// linked into a program without another main.
BENCHMARK_MAIN();
