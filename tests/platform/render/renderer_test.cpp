#include "platform/render/renderer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/log.h"
#include "platform/render/mesh_asset.h"
#include "support/image_compare.h"
#include "support/render_fixture.h"

namespace hive {
namespace {

using test::EulerDegrees;
using test::RenderFixture;

// Scales first and moves afterwards, since the matrix on the right acts first; the position is
// therefore not multiplied by the scale.
glm::mat4 At(glm::vec3 position, glm::vec3 scale = glm::vec3(1.0f)) {
    return glm::scale(glm::translate(glm::mat4(1.0f), position), scale);
}

// A camera straight above the origin looking down: screen right = +x, screen up = +z.
RenderCamera TopDown(float size = 5.0f) {
    RenderCamera c;
    c.rotation = EulerDegrees(90, 0, 0);
    c.position = glm::vec3(0, 20, 0);
    c.orthographicSize = size;
    return c;
}

// A frame seen from above at a slant and turned a little, so that models show their sides and
// a wrong depth or outline cannot hide: the camera of the copies' and the traced bees' tests.
RenderFrame TiltedFrame() {
    RenderFrame frame;
    frame.camera = TopDown(5.0f);
    frame.camera.rotation = EulerDegrees(60, 20, 0);
    frame.camera.position = glm::vec3(0, 17.3f, -10);
    frame.clearColor = glm::vec4(0.1f, 0.2f, 0.3f, 1);
    return frame;
}

// Compares red, green and blue, each within the tolerance, and leaves alpha out.
bool Near(glm::ivec4 p, glm::ivec3 rgb, int tolerance = 6) {
    return std::abs(p.x - rgb.x) <= tolerance && std::abs(p.y - rgb.y) <= tolerance &&
           std::abs(p.z - rgb.z) <= tolerance;
}

class RendererTest : public RenderFixture {};

TEST_F(RendererTest, TopDownCameraShowsPlusXToTheRightAndPlusZUp) {
    MeshId box = renderer->CreateMesh(MakeBox());
    RenderFrame frame;
    frame.camera = TopDown();
    frame.clearColor = glm::vec4(0, 0, 0, 1);
    // With emission 1 the boxes show their plain colour whatever the shading, so pixels can be
    // compared with fixed values.
    Material red{{1, 0, 0, 1}, 1.0f}, blue{{0, 0, 1, 1}, 1.0f};
    frame.AddMesh(box, At({3, 0, 0}), red);
    frame.AddMesh(box, At({0, 0, 3}), blue);
    Image image = RenderAndRead(frame);
    // 160x240 pixels show 10 world units vertically: 24 px per unit, centre (80, 120).
    EXPECT_TRUE(Near(Pixel(image, 80 + 3 * 24, 120), {255, 0, 0})) << "the +x box is not to the right";
    EXPECT_TRUE(Near(Pixel(image, 80, 120 + 3 * 24), {0, 0, 255})) << "the +z box is not above the centre";
    // The mirrored places must stay empty, so a flipped axis cannot pass.
    EXPECT_TRUE(Near(Pixel(image, 80 - 3 * 24, 120), {0, 0, 0}));
    EXPECT_TRUE(Near(Pixel(image, 80, 120 - 3 * 24), {0, 0, 0}));
}

TEST_F(RendererTest, InstancesOfOneMeshShareOneDrawWhateverTheirColours) {
    MeshId sphere = renderer->CreateMesh(MakeSphere(0.5f, 8, 4));
    MeshId box = renderer->CreateMesh(MakeBox());
    RenderFrame frame;
    // At size 50 the view is 100 units high but only 67 wide, so the outer columns of the grid,
    // which runs from -50 to 49, lie off the screen. They still count as instances.
    frame.camera = TopDown(50.0f);
    for (int i = 0; i < 10000; ++i) {
        float x = static_cast<float>(i % 100) - 50.0f, z = static_cast<float>(i / 100) - 50.0f;
        // Interleaved with another mesh and in many colours: the order must not matter.
        frame.AddMesh(i % 7 == 0 ? box : sphere, At({x, 0, z}, glm::vec3(0.3f)),
                      Material{{i % 3 / 2.0f, 0.5f, 1.0f, 1.0f}, 0.0f});
    }
    renderer->Render(frame);
    // One batch for each mesh: the renderer has to gather the interleaved instances, as each
    // change of mesh would otherwise start a new draw.
    EXPECT_EQ(renderer->stats().meshBatches, 2);
    EXPECT_EQ(renderer->stats().drawCalls, 2);
    EXPECT_EQ(renderer->stats().meshInstances, 10000);
}

// A sphere of 48 facets round with a simpler one of 6, as the render service registers them.
struct SphereWithSimpler {
    MeshData full = MakeSphere(0.5f, 48, 24), simple = MakeSphere(0.5f, 6, 3);
    float error = 0.5f * PrimitiveOutlineError(MeshPrimitive::Sphere, 6);
};

int DifferentPixels(const Image& a, const Image& b) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (std::memcmp(a.At(x, y), b.At(x, y), 3) != 0) ++n;
    return n;
}

TEST_F(RendererTest, SmallOnScreenAMeshIsDrawnSimplerWithTheSamePictureAndCloseUpAsItIs) {
    SphereWithSimpler s;
    MeshId full = renderer->CreateMesh(s.full), simple = renderer->CreateMesh(s.simple);
    MeshId plain = renderer->CreateMesh(s.full);  // the same sphere with no simpler version
    renderer->SetSimplerMesh(full, simple, s.error);
    const int64_t fullIndices = static_cast<int64_t>(s.full.indices.size());
    const int64_t simpleIndices = static_cast<int64_t>(s.simple.indices.size());
    struct Case {
        const char* what;
        float diameterPixels;
        bool simpler;
    };
    // Its facets stray half a pixel from the outline at this size across.
    const float limit = 0.5f / s.error;
    for (const Case& c : {Case{"close up", 96.0f, false}, Case{"just too big", 1.1f * limit, false},
                          Case{"a few pixels across", 0.9f * limit, true}, Case{"a dot", 1.0f, true}}) {
        SCOPED_TRACE(c.what);
        auto draw = [&](MeshId mesh) {
            RenderFrame frame;
            frame.camera = TopDown();
            frame.clearColor = glm::vec4(0, 0, 0, 1);
            // Scaled by the instance's matrix, as a bee under its folder is.
            frame.AddMesh(mesh, At({0, 0, 0}, glm::vec3(c.diameterPixels / 24.0f)),
                          Material{{1, 0.8f, 0.2f, 1}, 0});
            return RenderAndRead(frame);
        };
        Image withSimpler = draw(full);
        EXPECT_EQ(renderer->stats().meshVertices, c.simpler ? simpleIndices : fullIndices);
        Image asItIs = draw(plain);
        if (!c.simpler) {
            EXPECT_EQ(DifferentPixels(withSimpler, asItIs), 0);
        } else {
            // Within half a pixel of the outline: at most the pixels along the rim flip.
            EXPECT_LE(DifferentPixels(withSimpler, asItIs), static_cast<int>(3.2f * c.diameterPixels) + 2);
            EXPECT_LT(simpleIndices * 4, fullIndices);
        }
    }
}

TEST_F(RendererTest, SimplerMeshesThatLoopOrAreGoneFallBackToTheLastOneThatDraws) {
    SphereWithSimpler s;
    MeshId a = renderer->CreateMesh(s.full), b = renderer->CreateMesh(s.simple);
    renderer->SetSimplerMesh(a, b, s.error);
    renderer->SetSimplerMesh(b, a, s.error);  // a loop: drawing must still end
    renderer->SetSimplerMesh(a, a, 0.0f);     // itself: ignored, the link to b is taken away
    renderer->SetSimplerMesh(a, b, s.error);
    RenderFrame frame;
    frame.camera = TopDown();
    frame.AddMesh(a, At({0, 0, 0}, glm::vec3(0.1f)), Material{});
    renderer->Render(frame);
    EXPECT_EQ(renderer->stats().meshBatches, 1);
    renderer->DestroyMesh(b);
    renderer->Render(frame);
    EXPECT_EQ(renderer->stats().meshVertices, static_cast<int64_t>(s.full.indices.size()))
        << "a destroyed simpler version leaves the full one drawn";
}

TEST_F(RendererTest, CrowdsDrawnAsCopiesLookAsTheyDoInstanced) {
    RendererOptions options;
    options.crowdCopies = true;
    Renderer copies(context.get(), options);
    ASSERT_TRUE(copies.drawing());
    // Each renderer its own ids for the same meshes.
    struct Meshes {
        MeshId ball, box, big;
    };
    auto make = [](Renderer& r) {
        return Meshes{r.CreateMesh(MakeSphere(0.5f, 6, 3)), r.CreateMesh(MakeBox()),
                      r.CreateMesh(MakeSphere(0.5f, 32, 16))};
    };
    const Meshes a = make(*renderer), b = make(copies);
    auto frameOf = [](const Meshes& m) {
        RenderFrame frame = TiltedFrame();
        // Two chunks and a bit of balls, turned and scaled, some see-through; a crowd of boxes
        // too small to be copied, and a mesh too big to be.
        for (int i = 0; i < 420; ++i) {
            const float x = static_cast<float>(i % 21) * 0.45f - 4.5f,
                        z = static_cast<float>(i / 21) * 0.45f - 4.5f;
            glm::mat4 world = glm::rotate(At({x, 0.1f * static_cast<float>(i % 5), z},
                                             glm::vec3(0.3f + 0.01f * static_cast<float>(i % 7))),
                                          0.3f * static_cast<float>(i), glm::vec3(0, 1, 0));
            frame.AddMesh(m.ball, world,
                          Material{{1, 0.8f * static_cast<float>(i % 3) / 2, 0.2f, i % 11 == 0 ? 0.5f : 1.0f},
                                   i % 13 == 0 ? 1.0f : 0.0f});
        }
        for (int i = 0; i < 10; ++i)
            frame.AddMesh(m.box, At({static_cast<float>(i) - 5.0f, 0.5f, 3.0f}, glm::vec3(0.4f)),
                          Material{{0.2f, 0.9f, 0.3f, 1}, 0});
        for (int i = 0; i < 20; ++i)
            frame.AddMesh(m.big,
                          At({static_cast<float>(i % 5) - 2.0f, 1.0f, -3.0f + static_cast<float>(i / 5)},
                             glm::vec3(0.8f)),
                          Material{{0.5f, 0.5f, 1, 1}, 0});
        return frame;
    };
    Image instanced = RenderAndRead(frameOf(a));
    const RenderStats plain = renderer->stats();
    copies.Render(frameOf(b));
    const RenderStats copied = copies.stats();
    Image asCopies;
    ASSERT_TRUE(copies.ReadPixels(asCopies));
    EXPECT_EQ(DifferentPixels(instanced, asCopies), 0);
    EXPECT_EQ(plain.meshCopyDraws, 0);
    // 420 balls: 381 opaque in two chunks, 39 see-through in one; boxes and big balls instanced.
    EXPECT_EQ(copied.meshCopyDraws, 3);
    EXPECT_EQ(copied.meshBatches, plain.meshBatches);
    EXPECT_EQ(copied.meshVertices, plain.meshVertices);
}

// A bee-like model of spheres and boxes: its triangles (round parts of many facets, close to
// the true shapes) and its parts for tracing.
struct TracedModel {
    MeshData mesh;
    std::vector<TracedPart> parts;
    std::vector<MeshData> shapes;

    void Add(TracedPart::Shape shape, glm::vec3 at, glm::vec3 turn, glm::vec3 size, glm::vec4 color) {
        glm::mat4 m =
            glm::translate(glm::mat4(1.0f), at) * glm::mat4_cast(EulerDegrees(turn.x, turn.y, turn.z));
        parts.push_back({shape, glm::scale(m, size), color});
    }
    TracedModel() {
        const glm::vec4 yellow(1, 0.82f, 0.23f, 1), brown(0.23f, 0.16f, 0.1f, 1), white(1, 1, 1, 1);
        using S = TracedPart::Shape;
        Add(S::Sphere, {0, 0, 0}, {0, 0, 0}, {0.45f, 0.4f, 0.625f}, yellow);
        Add(S::Box, {0, 0, -0.075f}, {0, 0, 0}, {0.463f, 0.1f, 0.088f}, brown);
        Add(S::Sphere, {0, 0.025f, 0.338f}, {0, 0, 0}, {0.25f, 0.25f, 0.25f}, brown);
        Add(S::Sphere, {-0.25f, 0.213f, -0.02f}, {0, 0, 20}, {0.375f, 0.04f, 0.25f}, white);
        Add(S::Sphere, {0.25f, 0.213f, -0.02f}, {0, 0, -20}, {0.375f, 0.04f, 0.25f}, white);
        std::vector<MeshPart> pieces;
        for (const TracedPart& p : parts)
            shapes.push_back(p.shape == S::Box ? MakeBox() : MakeSphere(0.5f, 48, 24));
        for (size_t i = 0; i < parts.size(); ++i)
            pieces.push_back({&shapes[i], parts[i].transform, parts[i].color});
        mesh = CombineMeshes(pieces);
    }
};

TEST_F(RendererTest, SmallOnScreenAModelIsTracedWithThePictureOfItsMeshAndCloseUpItIsNot) {
    RendererOptions options;
    options.crowdCopies = true;
    options.tracedPixels = 16.0f;
    Renderer traced(context.get(), options);
    ASSERT_TRUE(traced.drawing());
    const TracedModel model;
    const MeshId plain = renderer->CreateMesh(model.mesh), bee = traced.CreateMesh(model.mesh);
    traced.SetTracedShape(bee, model.parts);
    auto frameOf = [](MeshId mesh, float scale) {
        RenderFrame frame = TiltedFrame();
        // Turned every way, some squashed, some tinted or glowing, two touching.
        for (int i = 0; i < 24; ++i) {
            const glm::vec3 at(static_cast<float>(i % 4) * 1.5f - 2.25f, 0.0f,
                               static_cast<float>(i / 4) * 1.4f - 3.5f + (i == 23 ? -0.9f : 0.0f));
            glm::mat4 world = At(at) * glm::mat4_cast(EulerDegrees(static_cast<float>(i % 3 - 1) * 25.0f,
                                                                   37.0f * static_cast<float>(i), 0.0f));
            world = glm::scale(world, glm::vec3(scale, scale * (i % 5 == 0 ? 0.8f : 1.0f), scale));
            frame.AddMesh(mesh, world,
                          Material{{1, i % 3 == 0 ? 0.6f : 1.0f, 1, 1}, i % 7 == 0 ? 0.5f : 0.0f});
        }
        return frame;
    };
    struct Case {
        const char* what;
        float scale;
        int traced;
    };
    // The model reaches about 0.55 units from its centre; 24 pixels a unit here.
    for (const Case& c : {Case{"far", 0.9f, 24}, Case{"close up", 2.0f, 0}}) {
        SCOPED_TRACE(c.what);
        Image mesh = RenderAndRead(frameOf(plain, c.scale));
        traced.Render(frameOf(bee, c.scale));
        Image shot;
        ASSERT_TRUE(traced.ReadPixels(shot));
        EXPECT_EQ(traced.stats().tracedInstances, c.traced);
        if (!c.traced) {
            EXPECT_EQ(DifferentPixels(mesh, shot), 0);
            continue;
        }
        EXPECT_EQ(traced.stats().meshVertices, 24 * 6 * 5) << "a square a part";
        // The bees' pixels, and how many of them differ by more than a golden allows.
        int covered = 0;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
                if (!Near(Pixel(mesh, x, y), {26, 51, 77}, 2)) ++covered;
        const test::ImageDifference d = test::CompareImages(mesh, shot, 12);
        EXPECT_GT(covered, 24 * 60);
        // About one in a hundred differs at this size (the traced ones are lit a pixel at a time).
        EXPECT_LT(d.shareOverTolerance * shot.width * shot.height, 0.03 * covered);
    }
    // A part that cannot be undone (flat) leaves the model drawn as triangles.
    std::vector<TracedPart> flat = model.parts;
    flat[1].transform = glm::scale(flat[1].transform, glm::vec3(1, 0, 1));
    const MeshId other = traced.CreateMesh(model.mesh);
    traced.SetTracedShape(other, flat);
    traced.Render(frameOf(other, 0.9f));
    EXPECT_EQ(traced.stats().tracedInstances, 0);
}

TEST_F(RendererTest, StaleAndUnknownMeshIdsDrawNothing) {
    MeshId box = renderer->CreateMesh(MakeBox());
    renderer->DestroyMesh(box);
    RenderFrame frame;
    frame.camera = TopDown();
    // Three ids that name no mesh: a destroyed one, one never handed out, and None. Each must be
    // skipped without falling back to another mesh.
    frame.AddMesh(box, At({0, 0, 0}), Material{});
    frame.AddMesh(static_cast<MeshId>(999), At({0, 0, 0}), Material{});
    frame.AddMesh(MeshId::None, At({0, 0, 0}), Material{});
    renderer->Render(frame);
    EXPECT_EQ(renderer->stats().drawCalls, 0);
}

TEST_F(RendererTest, TransparentInstancesBlendOverWhatIsBehind) {
    MeshId box = renderer->CreateMesh(MakeBox());
    RenderFrame frame;
    frame.camera = TopDown();
    frame.clearColor = glm::vec4(0, 0, 0, 1);
    // Added first, but it has to be drawn after the opaque box below it, or no red would show
    // through. Half blue over red gives (128, 0, 128).
    frame.AddMesh(box, At({0, 0, 0}, {2, 1, 2}), Material{{0, 0, 1, 0.5f}, 1.0f});  // over the red one
    frame.AddMesh(box, At({0, -2, 0}, {4, 1, 4}), Material{{1, 0, 0, 1}, 1.0f});
    Image image = RenderAndRead(frame);
    EXPECT_TRUE(Near(Pixel(image, 80, 120), {128, 0, 128}, 8));
    // 60 px is 2.5 units, past the red box's half width of 2; 36 px is 1.5 units, past the blue
    // one's half width of 1 but still on red.
    EXPECT_TRUE(Near(Pixel(image, 80 + 60, 120), {0, 0, 0}));
    EXPECT_TRUE(Near(Pixel(image, 80 + 36, 120), {255, 0, 0}));
}

TEST_F(RendererTest, RibbonsLieOnTheMapWithTheirWidth) {
    RenderFrame frame;
    frame.camera = TopDown();
    frame.clearColor = glm::vec4(0, 0, 0, 1);
    frame.AddRibbon({{-2, 0, 0}, {2, 0, 0}}, 1.0f, glm::vec4(1, 1, 0, 1));
    Image image = RenderAndRead(frame);
    EXPECT_EQ(renderer->stats().drawCalls, 1);
    EXPECT_TRUE(Near(Pixel(image, 80, 120 + 10), {255, 255, 0}));  // within half a unit (12 px)
    EXPECT_TRUE(Near(Pixel(image, 80, 120 + 14), {0, 0, 0}));      // beyond it
    // The strip ends at x = 2, which is 48 px from the centre, and no cap sticks out beyond it.
    EXPECT_TRUE(Near(Pixel(image, 80 + 2 * 24 - 4, 120), {255, 255, 0}));
    EXPECT_TRUE(Near(Pixel(image, 80 + 2 * 24 + 4, 120), {0, 0, 0}));  // past the end
}

// A connection lies flat on the island's top, in the very plane of the ground's faces: it
// must win against them at every drawable size and zoom, not only where rounding happens to
// favour it. The island's hive pads are cylinders whose tops sit at y = 0, as the line does.
TEST_F(RendererTest, ALineOnTheGroundShowsWholeAtEverySizeAndZoom) {
    struct Case {
        int width, height;
        float zoom;
    } cases[] = {
        {1080, 1920, 15}, {824, 1830, 15}, {360, 640, 15}, {1080, 1920, 24}, {720, 1280, 9},
    };
    const glm::vec4 lineColor(1, 0, 1, 1), groundColor(0.6f, 0.8f, 0.4f, 1);
    const glm::vec3 from(-3.5f, 0, -15.5f), to(3.5f, 0, -15.5f);
    for (const Case& c : cases) {
        renderer.reset();
        context.reset();
        StartRenderer(c.width, c.height);
        // Baked into one mesh, as the island's land is.
        const MeshData cylinder = MakeCylinder(0.5f, 1.0f, 16);
        std::vector<MeshPart> parts;
        for (glm::vec3 at : {from, to, glm::vec3(0, 0, -15.5f), glm::vec3(0, 0, -4.0f)})
            parts.push_back({&cylinder, At(at + glm::vec3(0, -0.2f, 0), {6.4f, 0.4f, 6.4f}), groundColor});
        parts.back().transform = At({0, -0.2f, -10}, {28, 0.4f, 26});
        MeshId land = renderer->CreateMesh(CombineMeshes(parts));
        RenderFrame frame;
        frame.camera.rotation = EulerDegrees(60, 0, 0);
        frame.camera.position = glm::vec3(0, 25.981f, -21.5f);
        frame.camera.orthographicSize = c.zoom;
        frame.camera.nearClip = 1;
        frame.camera.farClip = 200;
        frame.clearColor = glm::vec4(0, 0, 0, 1);
        frame.AddMesh(land, glm::mat4(1.0f), Material{glm::vec4(1), 1.0f});
        frame.AddRibbon({from, from + (to - from) * 0.98f}, 0.4f, lineColor);
        Image image = RenderAndRead(frame);
        int seen = 0, looked = 0;
        for (float t = 0.05f; t < 0.95f; t += 0.01f, ++looked) {
            glm::vec2 px = frame.camera.WorldToScreen(from + (to - from) * t, glm::vec2(c.width, c.height));
            if (Near(Pixel(image, static_cast<int>(px.x), static_cast<int>(px.y)), {255, 0, 255}, 12)) ++seen;
        }
        EXPECT_EQ(seen, looked) << c.width << "x" << c.height << " at size " << c.zoom;
        if (c.width == 360) {
            // The middle of the line and the pads beside it, as the player sees them.
            glm::vec2 mid = frame.camera.WorldToScreen((from + to) * 0.5f, glm::vec2(c.width, c.height));
            Image crop;
            crop.width = 120;
            crop.height = 24;
            for (int y = 0; y < crop.height; ++y)
                for (int x = 0; x < crop.width; ++x) {
                    const uint8_t* p = image.At(static_cast<int>(mid.x) - 60 + x,
                                                c.height - static_cast<int>(mid.y) - 12 + y);
                    crop.pixels.insert(crop.pixels.end(), p, p + 4);
                }
            test::ExpectMatchesGolden(crop, "platform/render/golden", "line_on_ground");
        }
    }
}

TEST_F(RendererTest, MaskedImagesShowOnlyInsideOrOnlyOutsideTheMask) {
    struct Case {
        StencilMode mode;
        glm::ivec3 insideMask, outsideMask;
    } cases[] = {
        {StencilMode::InsideMask, {0, 255, 0}, {0, 0, 0}},
        {StencilMode::OutsideMask, {0, 0, 0}, {0, 255, 0}},
        {StencilMode::None, {0, 255, 0}, {0, 255, 0}},
    };
    for (const Case& c : cases) {
        RenderFrame frame;
        frame.clearColor = glm::vec4(0, 0, 0, 1);
        frame.AddMask({0, 0, 80, 240}, 1, false);  // left half, not shown itself
        UiItem& image = frame.AddQuad({0, 0, 160, 240}, glm::vec4(0, 1, 0, 1));
        // AddQuad returns a reference to the item in the frame, so it is changed before anything
        // else is added: a growing list may move its items.
        image.stencil = c.mode;
        Image out = RenderAndRead(frame);
        EXPECT_TRUE(Near(Pixel(out, 40, 120), c.insideMask)) << static_cast<int>(c.mode);
        EXPECT_TRUE(Near(Pixel(out, 120, 120), c.outsideMask)) << static_cast<int>(c.mode);
    }
}

TEST_F(RendererTest, NestedMasksClipToBothAndErasedMasksLeaveNoTrace) {
    RenderFrame frame;
    frame.clearColor = glm::vec4(0, 0, 0, 1);
    frame.AddMask({0, 0, 80, 240}, 1, false);   // A: the left half
    frame.AddMask({0, 0, 160, 120}, 2, false);  // B inside A: the bottom half, so only bottom left
    UiItem& inB = frame.AddQuad({0, 0, 160, 240}, glm::vec4(0, 1, 0, 1));
    inB.stencil = StencilMode::InsideMask;
    inB.stencilRef = 2;
    frame.AddMaskErase({0, 0, 160, 120}, 2);
    frame.AddMaskErase({0, 0, 80, 240}, 1);
    // C reuses level 1. Had A left its mark there, the blue quad would cover the left half too,
    // and the pixels at x = 40 would not stay green and black.
    frame.AddMask({80, 0, 80, 240}, 1, false);  // C, a later mask of A's depth: the right half
    UiItem& inC = frame.AddQuad({0, 0, 160, 240}, glm::vec4(0, 0, 1, 1));
    inC.stencil = StencilMode::InsideMask;
    Image out = RenderAndRead(frame);
    EXPECT_TRUE(Near(Pixel(out, 40, 60), {0, 255, 0}));
    EXPECT_TRUE(Near(Pixel(out, 40, 180), {0, 0, 0})) << "B drew outside A";
    EXPECT_TRUE(Near(Pixel(out, 120, 60), {0, 0, 255}));
    EXPECT_TRUE(Near(Pixel(out, 120, 180), {0, 0, 255}));
    // Write A, write B, green, erase B, erase A, write C, blue: seven steps whose order has to be
    // kept.
    EXPECT_EQ(renderer->stats().drawCalls, 7) << "each mask, erase and content run is one batch";
}

TEST_F(RendererTest, PostProcessDarkensTheMapButNotTheUi) {
    MeshId box = renderer->CreateMesh(MakeBox());
    RenderFrame frame;
    frame.camera = TopDown();
    frame.clearColor = glm::vec4(1, 1, 1, 1);
    frame.AddMesh(box, At({0, 0, 0}, {4, 1, 4}), Material{{1, 0, 0, 1}, 1.0f});
    frame.AddQuad({0, 0, 20, 20}, glm::vec4(0, 1, 0, 1));
    frame.post.active = true;
    frame.post.darken = 0.5f;
    Image image = RenderAndRead(frame);
    EXPECT_TRUE(Near(Pixel(image, 80, 120), {128, 0, 0}, 8));       // the map, darkened
    EXPECT_TRUE(Near(Pixel(image, 150, 230), {128, 128, 128}, 8));  // the clear colour too
    EXPECT_TRUE(Near(Pixel(image, 10, 10), {0, 255, 0}));           // the UI on top, untouched
    // Softened: the box's edge (2 units = 48 px from the centre) fades over several pixels.
    glm::ivec4 edge = Pixel(image, 80 + 48, 120);
    // Green is 0 on the box and 128 off it; a sharp edge would give one of these, a blurred one
    // something in between.
    EXPECT_GT(edge.y, 10);
    EXPECT_LT(edge.y, 118);
}

// Over a still, darkened map only some UI items change from frame to frame (a hint's hand):
// drawn in part, a frame draws around those items alone, where they were and where they are,
// and leaves what it draws exactly as a whole frame would; whatever it cannot judge that way
// it draws whole.
TEST_F(RendererTest, PartialFramesDrawOnlyAroundWhatChangedAndLookLikeWholeFrames) {
    MeshId box = renderer->CreateMesh(MakeBox());
    TextLayout layout;
    layout.size = 20;
    // Builds the same frame anew on each call, so two frames differ only by a case's change. The
    // cases count on the order of the items: ui[0] is the panel, ui[1] the text, ui[2] the hand.
    auto hintScreen = [&] {
        RenderFrame f;
        f.camera = TopDown();
        f.clearColor = glm::vec4(0.2f, 0.6f, 0.3f, 1);
        f.AddMesh(box, At({0, 0, 0}, {3, 1, 3}), Material{{1, 0.5f, 0, 1}, 0.0f});
        f.post.active = true;
        f.AddQuad({10, 200, 140, 30}, glm::vec4(0.1f, 0.1f, 0.1f, 0.9f));  // the hint's panel
        f.AddText("Drag", {10, 200, 140, 30}, layout, glm::vec4(1));
        f.AddQuad({20, 20, 24, 24}, glm::vec4(1));  // the hand
        return f;
    };
    // The hand is 24 px square and goes from (20, 20) to (60, 40), so the part must span x 20 to
    // 84 and y 20 to 64, which is {20, 20, 64, 44}, with at most 2 px more on each side. In a
    // partial case an empty `within` means that nothing may be drawn, and an empty `covers` sets
    // no lower bound, since letters need not fill their rectangle.
    const struct {
        const char* what;
        void (*change)(RenderFrame&);
        bool partial;
        PixelRect within;  // the part drawn lies inside this, and covers `covers`
        PixelRect covers;
    } cases[] = {
        {"the hand moved",
         [](RenderFrame& f) {
             f.ui[2].rect = {60, 40, 24, 24};
         },
         true,
         {18, 18, 68, 48},
         {20, 20, 64, 44}},
        {"the hint's words changed",
         [](RenderFrame& f) { f.ui[1].text = "Drop"; },
         true,
         {9, 199, 142, 32},
         {}},
        {"nothing changed (a redraw asked for)", [](RenderFrame&) {}, true, {}, {}},
        {"an item more",
         [](RenderFrame& f) {
             f.AddQuad({100, 100, 10, 10}, glm::vec4(1));
         },
         false,
         {},
         {}},
        {"a mask", [](RenderFrame& f) { f.ui[2].stencil = StencilMode::WriteMask; }, false, {}, {}},
        {"the map moved", [](RenderFrame& f) { f.camera.position.x += 0.5f; }, false, {}, {}},
        {"no post-process", [](RenderFrame& f) { f.post.active = false; }, false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each case because it also makes the next frame whole. Otherwise the second
        // case's first frame would differ from the frame before it only by the hand and be drawn
        // in part.
        renderer->SetPartialFrames(true);
        renderer->Render(hintScreen());
        EXPECT_FALSE(renderer->lastFramePartial()) << "the first frame is whole";
        // Paint the framebuffer over: what a partial frame does not draw keeps this colour.
        ASSERT_TRUE(context->MakeCurrent());
        // Raw GL calls act on the current context, hence MakeCurrent before them. The renderer is
        // not told of this clear and still compares the next frame with the last one it drew.
        glBindFramebuffer(GL_FRAMEBUFFER, context->Framebuffer());
        glClearColor(1, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        RenderFrame next = hintScreen();
        c.change(next);
        Image got = RenderAndRead(next);
        // Both results are copied before the next Render replaces them.
        const bool partial = renderer->lastFramePartial();
        const PixelRect drawn = renderer->lastFrameRect();
        renderer->DrawWholeNextFrame();
        Image whole = RenderAndRead(next);
        EXPECT_FALSE(renderer->lastFramePartial());
        // The checks below depend on this answer, so a wrong one ends the test here.
        ASSERT_EQ(partial, c.partial);
        if (!partial) {
            // Both were drawn whole from the same frame, so they must agree byte for byte, with no
            // magenta left.
            EXPECT_EQ(got.pixels, whole.pixels);
            continue;
        }
        if (c.within.empty()) {
            EXPECT_TRUE(drawn.empty());
        } else {
            EXPECT_GE(drawn.x, c.within.x);
            EXPECT_GE(drawn.y, c.within.y);
            EXPECT_LE(drawn.x + drawn.width, c.within.x + c.within.width);
            EXPECT_LE(drawn.y + drawn.height, c.within.y + c.within.height);
            EXPECT_FALSE(drawn.empty());
        }
        if (!c.covers.empty()) {
            EXPECT_LE(drawn.x, c.covers.x);
            EXPECT_LE(drawn.y, c.covers.y);
            EXPECT_GE(drawn.x + drawn.width, c.covers.x + c.covers.width);
            EXPECT_GE(drawn.y + drawn.height, c.covers.y + c.covers.height);
        }
        // Inside the part each pixel must equal the whole frame's exactly, and outside it each
        // must still be magenta. For a part of 64 by 44 that leaves 38400 - 2816 = 35584 untouched
        // pixels.
        int wrong = 0, untouched = 0;
        for (int y = 0; y < got.height; ++y)
            for (int x = 0; x < got.width; ++x) {
                const bool inside =
                    x >= drawn.x && x < drawn.x + drawn.width && y >= drawn.y && y < drawn.y + drawn.height;
                const glm::ivec4 p = Pixel(got, x, y);
                if (inside && p != Pixel(whole, x, y)) ++wrong;
                if (!inside && p == glm::ivec4(255, 0, 255, 255)) ++untouched;
            }
        EXPECT_EQ(wrong, 0) << "pixels drawn in part that a whole frame draws otherwise";
        EXPECT_EQ(untouched, got.width * got.height - drawn.width * drawn.height) << "drawn outside its part";
    }
    renderer->SetPartialFrames(false);
    renderer->Render(hintScreen());
    RenderFrame moved = hintScreen();
    // With partial frames on, this move of the hand alone would be drawn in part.
    moved.ui[2].rect.x += 10;
    renderer->Render(moved);
    EXPECT_FALSE(renderer->lastFramePartial()) << "off unless asked for";
}

TEST_F(RendererTest, TextIsDrawnInsideItsRectangleWhereItIsAligned) {
    // Returns the mean x of the text weighted by brightness, or -1 if no pixel is lit, so
    // alignment is judged without knowing the shapes of the letters.
    auto inkCentre = [&](TextAlign align) {
        RenderFrame frame;
        frame.clearColor = glm::vec4(0, 0, 0, 1);
        TextLayout layout;
        layout.size = 24;
        layout.align = align;
        frame.AddText("Hive", {10, 100, 140, 40}, layout, glm::vec4(1, 1, 1, 1));
        Image image = RenderAndRead(frame);
        double sum = 0, weight = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                int v = Pixel(image, x, y).x;
                if (v > 0) {
                    // The rectangle spans y 100 to 140; ink may stray 4 px beyond it on either
                    // side.
                    EXPECT_TRUE(y >= 96 && y <= 144) << "ink outside the label's rectangle at y=" << y;
                }
                sum += v * x;
                weight += v;
            }
        return weight > 0 ? sum / weight : -1.0;
    };
    double left = inkCentre(TextAlign::Left), centre = inkCentre(TextAlign::Center),
           right = inkCentre(TextAlign::Right);
    ASSERT_GT(left, 0) << "no text drawn";
    EXPECT_LT(left, 60);
    EXPECT_NEAR(centre, 80, 4);
    EXPECT_GT(right, 100);
}

TEST_F(RendererTest, ScreenshotsHaveTheirBottomLeftPixelAtTheBottomLeft) {
    RenderFrame frame;
    frame.clearColor = glm::vec4(0, 0, 0, 1);
    frame.AddQuad({0, 0, 10, 10}, glm::vec4(1, 0, 0, 1));
    renderer->Render(frame);
    std::string path = ::testing::TempDir() + "render_test_shot.png";
    ASSERT_TRUE(renderer->SaveScreenshot(path));
    Image loaded;
    ASSERT_TRUE(LoadImageFile(path, loaded));
    // Removed right after loading, so a failed check below leaves no file behind.
    std::remove(path.c_str());
    ASSERT_EQ(loaded.width, 160);
    ASSERT_EQ(loaded.height, 240);
    EXPECT_TRUE(Near(Pixel(loaded, 2, 2), {255, 0, 0}));
    // Pixel counts rows from the bottom and At from the top, so the same (2, 2) is red through one
    // and black through the other only if the file is upright.
    EXPECT_EQ(loaded.At(2, 2)[0], 0) << "the top-left corner of the file is the screen's top left";
}

TEST(RendererWithoutGl, HandsOutIdsAndMeasuresTextButDrawsNothing) {
    Renderer renderer(nullptr);
    EXPECT_FALSE(renderer.drawing());
    MeshId a = renderer.CreateMesh(MakeBox()), b = renderer.CreateMesh(MakeSphere());
    EXPECT_NE(a, MeshId::None);
    EXPECT_NE(a, b);
    EXPECT_GT(renderer.GetFont(FontId::Default).Measure("Hive", 24).x, 0.0f);
    RenderFrame frame;
    frame.AddMesh(a, glm::mat4(1.0f), Material{});
    renderer.Render(frame);
    EXPECT_EQ(renderer.stats().drawCalls, 0);
    Image image;
    EXPECT_FALSE(renderer.ReadPixels(image));
}

// A small fixed scene: primitives, a combined mesh, a ribbon, particles, a label and an
// image shown only outside a round mask, under a tilted camera.
RenderFrame GoldenScene(Renderer& renderer, TextureId checker, TextureId disc) {
    RenderFrame frame;
    frame.camera.rotation = EulerDegrees(55, 30, 0);
    frame.camera.orthographicSize = 5.5f;
    // The rotation has to be set before this, because Forward depends on it. Stepping back 30
    // units against the view direction keeps the origin in the middle of the picture.
    frame.camera.position = -frame.camera.Forward() * 30.0f;
    frame.clearColor = glm::vec4(0.36f, 0.62f, 0.85f, 1.0f);

    MeshId ground = renderer.CreateMesh(MakeBox({7, 0.4f, 7}));
    MeshId sphere = renderer.CreateMesh(MakeSphere(0.6f, 16, 8));
    MeshId cylinder = renderer.CreateMesh(MakeCylinder(0.4f, 1.2f, 16));
    MeshId cone = renderer.CreateMesh(MakeCone(0.5f, 1.0f, 16));
    MeshId water = renderer.CreateMesh(MakeDisc(1.3f, 32));
    MeshData body = MakeCylinder(0.5f, 0.8f, 12), roof = MakeCone(0.65f, 0.6f, 12);
    // The parts hold pointers to body and roof, which must live until CombineMeshes returns. Each
    // part's colour goes into the merged vertices, so a single instance can show both.
    MeshId hive = renderer.CreateMesh(CombineMeshes({
        {&body, At({0, 0.4f, 0}), {0.95f, 0.75f, 0.2f, 1}},
        {&roof, At({0, 1.1f, 0}), {0.6f, 0.35f, 0.15f, 1}},
    }));
    frame.AddMesh(ground, At({0, -0.2f, 0}), Material{{0.45f, 0.75f, 0.35f, 1}, 0});
    frame.AddMesh(sphere, At({-2, 0.6f, -1.5f}), Material{{0.95f, 0.85f, 0.2f, 1}, 0});
    frame.AddMesh(cylinder, At({2, 0.6f, -2}), Material{{0.55f, 0.35f, 0.2f, 1}, 0});
    frame.AddMesh(cone, At({2.2f, 0.5f, 1.8f}), Material{{0.85f, 0.25f, 0.3f, 1}, 0});
    frame.AddMesh(hive, At({-1.8f, 0, 2}), Material{});
    // The same mesh at 0.7 of its size and with some emission: a second instance, not a second
    // mesh.
    frame.AddMesh(hive, At({0.4f, 0, 0.2f}, glm::vec3(0.7f)), Material{{1, 1, 1, 1}, 0.3f});
    frame.AddMesh(water, At({0.5f, 0.05f, -2.4f}), Material{{0.2f, 0.45f, 0.95f, 0.6f}, 0.2f});
    frame.AddRibbon({{-2, 0.05f, -1.5f}, {0.4f, 0.05f, 0.2f}, {-1.8f, 0.05f, 2}, {2.2f, 0.05f, 1.8f}}, 0.18f,
                    glm::vec4(1, 1, 1, 0.9f));
    frame.particles.push_back({{2, 1.6f, -2}, 0.5f, {1, 0.9f, 0.3f, 0.9f}});
    frame.particles.push_back({{2.3f, 1.9f, -1.8f}, 0.3f, {1, 0.9f, 0.3f, 0.7f}});

    // A spotlight over the cone: a dark veil everywhere but inside a round mask.
    frame.AddMask({100, 112, 48, 48}, 1, false, glm::vec4(1), disc);
    UiItem& veil = frame.AddQuad({0, 0, 160, 240}, glm::vec4(0, 0, 0, 0.45f));
    veil.stencil = StencilMode::OutsideMask;
    UiItem& stamp = frame.AddQuad({8, 8, 40, 40}, glm::vec4(1), checker);
    stamp.stencil = StencilMode::OutsideMask;
    frame.AddQuad({0, 200, 160, 40}, glm::vec4(0.1f, 0.1f, 0.1f, 0.8f));
    TextLayout layout;
    layout.size = 20;
    frame.AddText("Hive 12", {0, 200, 160, 40}, layout, glm::vec4(1, 0.85f, 0.3f, 1));
    return frame;
}

Image Checker(int size) {
    Image image{size, size, std::vector<uint8_t>(static_cast<size_t>(size) * size * 4)};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Squares are 4 pixels wide: (5, 2) gives 1 + 0 = 1, which is odd and so light. An
            // image of size 16 has four squares a side.
            bool dark = ((x / 4) + (y / 4)) % 2 == 0;
            uint8_t* p = image.At(x, y);
            p[0] = dark ? 40 : 240;
            p[1] = y < size / 2 ? 200 : 60;  // green band on top: shows the picture is upright
            p[2] = dark ? 90 : 30;
            p[3] = 255;
        }
    return image;
}

Image DiscAlpha(int size) {
    // Starts white and opaque, so the loop has only alpha to write.
    Image image{size, size, std::vector<uint8_t>(static_cast<size_t>(size) * size * 4, 255)};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Measures from the centre of the pixel, hence the 0.5. At size 32 the corner (0, 0)
            // gives 480.5, more than 256, so alpha 0; (0, 15) gives 240.5, so alpha 255.
            float dx = x + 0.5f - size / 2.0f, dy = y + 0.5f - size / 2.0f;
            image.At(x, y)[3] = dx * dx + dy * dy <= size * size / 4.0f ? 255 : 0;
        }
    return image;
}

TEST_F(RendererTest, FixedSceneMatchesItsGolden) {
    TextureId checker = renderer->CreateTexture(Checker(16));
    TextureId disc = renderer->CreateTexture(DiscAlpha(32));
    RenderFrame frame = GoldenScene(*renderer, checker, disc);
    // Capture starts before the first draw, so a renderer warning during either picture fails the
    // test even if the picture matches.
    Log::StartCapture();
    test::ExpectMatchesGolden(RenderAndRead(frame), "platform/render/golden", "fixed_scene");
    // Only the switch is turned, so the second golden shows the post-process with its default
    // settings.
    frame.post.active = true;
    test::ExpectMatchesGolden(RenderAndRead(frame), "platform/render/golden", "fixed_scene_post");
    EXPECT_EQ(Log::CountContaining("render:", LogLevel::Warning), 0);
    Log::StopCapture();
    EXPECT_LE(renderer->stats().drawCalls, 16);
}

}  // namespace
}  // namespace hive
