/*
 * Runs whole scenes through the render service and checks what it yields: the frame built from the
 * scene's objects, the decision whether and how much of it to draw, and the pixels. Tests of the
 * frame alone need no GL: they load a scene, call BuildFrame and read the result as data. Drawing
 * tests open the scene through DrawnScene, hand its context to the service and let Step build and
 * draw. References taken from frame() stay in use across later BuildFrame calls, because the
 * service refills the same frame object.
 */
#include "platform/render/render_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/camera/screen.h"
#include "platform/device/offscreen_gl_context.h"
#include "platform/render/light.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_combiner.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_burst.h"
#include "platform/render/post_process.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_image.h"
#include "support/image_compare.h"
#include "support/test_game.h"

namespace hive {
namespace {

// Drawn only where its mask is not, like the game's image around a tutorial hole.
class OutsideMaskImage : public UiImage {
    HIVE_COMPONENT(OutsideMaskImage)
  public:
    // Keeps everything the base image sets and changes only the comparison, so the image passes
    // where the stencil differs from the mask's value.
    UiMaterial MaterialForRendering() const override {
        UiMaterial m = UiImage::MaterialForRendering();
        m.stencilComp = StencilComparison::NotEqual;
        return m;
    }
};
// Scene files create components by their type name, so the class has to be registered before a
// scene that uses it is loaded.
HIVE_REGISTER_COMPONENT(OutsideMaskImage);

const std::string kScenePath = std::string(HIVE_TEST_DIR) + "/platform/render/render_scene.json";

// The test scene on a 200x320 screen, with an offscreen context to draw it into.
struct DrawnScene {
    // Declared before the game and so destroyed after it: the game's render service, which is
    // given a raw pointer to this context, goes first. Create may yield null, which Open checks.
    std::unique_ptr<OffscreenGlContext> context = OffscreenGlContext::Create(200, 320);
    TestGame game;
    // An ASSERT leaves only the function it stands in, so callers wrap Open in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    void Open() {
        ASSERT_NE(context, nullptr)
            << "no offscreen OpenGL ES 3 context (is Mesa's libgl1-mesa-dri installed?)";
        game.engine().Service<Screen>().SetSize(200, 320);
        ASSERT_TRUE(game.LoadFile(kScenePath));
    }
};

TEST(RenderService, FixedSceneRendersLikeItsGolden) {
    DrawnScene scene;
    ASSERT_NO_FATAL_FAILURE(scene.Open());
    auto& [context, game] = scene;
    auto& render = game.engine().Service<RenderService>();
    render.SetContext(context.get());
    // The context is set first so that this one step both builds the frame and draws it; without a
    // context a step builds nothing.
    game.Step();
    ASSERT_TRUE(render.drawing());

    const RenderFrame& f = render.frame();
    EXPECT_EQ(f.meshes.size(), 5u);
    EXPECT_EQ(f.ribbons.size(), 1u);
    Image shot;
    ASSERT_TRUE(render.ReadPixels(shot));
    test::ExpectMatchesGolden(shot, "platform/render/golden", "render_service_scene");
}

TEST(RenderService, WithoutAContextNothingIsBuiltButTheFrameCanBeAskedFor) {
    TestGame game;
    ASSERT_TRUE(game.LoadFile(kScenePath));
    game.Step();
    auto& render = game.engine().Service<RenderService>();
    EXPECT_FALSE(render.drawing());
    EXPECT_TRUE(render.frame().meshes.empty()) << "a headless run pays nothing per frame";
    Image shot;
    EXPECT_FALSE(render.ReadPixels(shot));
    EXPECT_FALSE(render.SaveScreenshot("never.png"));

    // Building on request works without a context, which is what lets the tests below check frames
    // with no GL.
    render.BuildFrame();
    const RenderFrame& f = render.frame();
    ASSERT_EQ(f.meshes.size(), 5u);
    EXPECT_EQ(f.ribbonPoints.size(), 4u);
    EXPECT_NEAR(f.camera.position.y, 17.3205f, 1e-3f);
    EXPECT_FLOAT_EQ(f.camera.orthographicSize, 5.0f);
    EXPECT_NEAR(f.clearColor.z, 0xB0 / 255.0f, 1e-3f) << "the scene's Light gives the background";
    EXPECT_NEAR(f.light.color.x, 0.8f, 1e-3f) << "colour times intensity";

    // Deactivating an object and disabling only its renderer must both take a mesh out of the
    // frame. Without the Sun the background falls back to the default.
    game.Find("Sun")->SetActive(false);
    game.Find("Ball")->SetActive(false);
    game.Get<MeshRenderer>("Tower")->SetEnabled(false);
    game.Find("Camera")->SetActive(false);
    render.BuildFrame();
    EXPECT_EQ(f.clearColor, render.defaultBackground);
    EXPECT_TRUE(f.meshes.empty()) << "no camera, no map";
    EXPECT_FALSE(f.ui.empty()) << "the UI still draws";
    game.Find("Camera")->SetActive(true);
    render.BuildFrame();
    EXPECT_EQ(f.meshes.size(), 3u);
}

// A window whose picture stands still does not draw it again until something in it changes, a
// label's text included, or a redraw is asked for.
TEST(RenderService, AStillPictureIsNotDrawnAgain) {
    DrawnScene scene;
    ASSERT_NO_FATAL_FAILURE(scene.Open());
    auto& [context, game] = scene;
    auto& render = game.engine().Service<RenderService>();
    render.SetContext(context.get());
    render.SetSkipUnchangedFrames(true);
    game.Step();
    EXPECT_TRUE(render.drewLastFrame()) << "the first frame of a context is always drawn";
    game.Step();
    EXPECT_FALSE(render.drewLastFrame());
    game.Step();
    EXPECT_FALSE(render.drewLastFrame());
    EXPECT_EQ(render.unchangedFrames(), 2);

    GameObject* moved = game.Find("Ball");
    moved->transform().SetPosition(moved->transform().position() + Vec3(0.5f, 0, 0));
    game.Step();
    EXPECT_TRUE(render.drewLastFrame()) << "an object moved";
    // A drawn frame sets the count of skipped ones back to 0.
    EXPECT_EQ(render.unchangedFrames(), 0);
    game.Step();
    EXPECT_FALSE(render.drewLastFrame());
    render.RequestRedraw();
    game.Step();
    EXPECT_TRUE(render.drewLastFrame()) << "asked for";

    // Fingerprints are compared on hand-made frames: one changed character must alter the value,
    // while a frame cleared and refilled with equal items must give the same value again, or still
    // pictures would be redrawn.
    RenderFrame a, b;
    a.AddText("12", ScreenRect{0, 0, 10, 10}, TextLayout{}, glm::vec4(1));
    b.AddText("13", ScreenRect{0, 0, 10, 10}, TextLayout{}, glm::vec4(1));
    EXPECT_NE(a.Fingerprint(), b.Fingerprint()) << "a count on a label changed";
    b.Clear();
    b.AddText("12", ScreenRect{0, 0, 10, 10}, TextLayout{}, glm::vec4(1));
    EXPECT_EQ(a.Fingerprint(), b.Fingerprint());

    render.SetSkipUnchangedFrames(false);
    game.Step();
    EXPECT_TRUE(render.drewLastFrame()) << "every frame is drawn unless skipping is asked for";
}

// The window's way of drawing a hint screen: a moving item is drawn in part, anything the
// window asks to see again (uncovered, resized) is drawn whole.
TEST(RenderService, OverTheDarkenedMapAMovingItemIsDrawnInPartUnlessAWholeFrameIsAsked) {
    DrawnScene scene;
    ASSERT_NO_FATAL_FAILURE(scene.Open());
    auto& [context, game] = scene;
    // Drawing in part needs a map under a post-process; without one each frame would be whole.
    game.engine().CreateObject("Shade")->AddComponent<PostProcess>();
    game.Find("Window")->SetActive(false);  // a mask: frames with one are drawn whole
    auto& render = game.engine().Service<RenderService>();
    render.SetContext(context.get());
    render.SetSkipUnchangedFrames(true);
    render.SetPartialFrames(true);
    game.Step();
    EXPECT_FALSE(render.drewPartOfLastFrame()) << "the first frame of a context is whole";
    auto* buy = game.Find("Buy")->GetComponent<RectTransform>();
    // On a 200x320 screen one canvas unit is one pixel, so the button moves up 20 px, and the part
    // drawn has to cover its old and its new place.
    buy->SetAnchoredPosition(buy->anchoredPosition() + Vec2(0, 20));
    game.Step();
    EXPECT_TRUE(render.drewPartOfLastFrame());
    EXPECT_LT(render.lastFrameRect().height, 320 / 2);
    // Nothing has changed since the last step, so without this request the frame would be skipped
    // altogether.
    render.RequestRedraw();
    game.Step();
    EXPECT_TRUE(render.drewLastFrame());
    EXPECT_FALSE(render.drewPartOfLastFrame()) << "asked for";
    render.SetContext(nullptr);
}

TEST(RenderService, RenderersOfOneShapeShareOneMesh) {
    TestGame game;
    ASSERT_TRUE(game.LoadJson(R"({"objects": [{"name": "Cam", "components": [{"type": "Camera"}]}]})"));
    auto& render = game.engine().Service<RenderService>();
    MaterialAsset gold;
    gold.SetColor(Color{1, 0.8f, 0, 0.5f});
    gold.SetEmission(0.25f);
    std::vector<MeshRenderer*> bees;
    for (int i = 0; i < 100; ++i) {
        auto* r = game.engine().CreateObject(Str("Bee", i))->AddComponent<MeshRenderer>();
        // Even indices are boxes and odd ones spheres: 50 of each, but only two meshes.
        r->SetPrimitive(i % 2 ? MeshPrimitive::Sphere : MeshPrimitive::Box);
        bees.push_back(r);
    }
    EXPECT_EQ(render.meshCount(), 2);
    EXPECT_EQ(bees[0]->meshHandle(), bees[98]->meshHandle());
    EXPECT_NE(bees[0]->meshHandle(), bees[1]->meshHandle());

    bees[3]->SetColor(Color{0, 0, 1, 1});
    EXPECT_EQ(bees[3]->material().color, glm::vec4(0, 0, 1, 1));
    // The colour set above is still there, so the asset has to win over it.
    bees[3]->SetMaterial(&gold);
    EXPECT_EQ(bees[3]->material().color, glm::vec4(1, 0.8f, 0, 0.5f))
        << "a material asset wins over the colour";
    EXPECT_FLOAT_EQ(bees[3]->material().emission, 0.25f);

    // Destroys the 50 boxes, whose pointers in the vector must not be used from here on. The frame
    // must then hold the 50 spheres, all with one mesh.
    for (int i = 0; i < 100; i += 2) Destroy(&bees[static_cast<size_t>(i)]->gameObject());
    game.Step();
    render.BuildFrame();
    EXPECT_EQ(render.frame().meshes.size(), 50u);
    for (const MeshInstance& m : render.frame().meshes) EXPECT_EQ(m.mesh, render.frame().meshes[0].mesh);
}

TEST(RenderService, UiFollowsDrawOrderWithMasksTintAndScale) {
    TestGame game;
    game.engine().Service<Screen>().SetSize(400, 640);  // twice the reference size
    ASSERT_TRUE(game.LoadFile(kScenePath));
    auto& render = game.engine().Service<RenderService>();
    render.BuildFrame();
    const std::vector<UiItem>& ui = render.frame().ui;
    ASSERT_EQ(ui.size(), 7u);
    EXPECT_EQ(ui[0].kind, UiItemKind::Text);
    EXPECT_FLOAT_EQ(ui[0].layout.size, 56.0f) << "font sizes scale with the canvas";
    // A mask's items nest like brackets: write, children tested against it, then an erase over the
    // same rectangle. Erasing before the last child would leave that child tested against a mask
    // already gone.
    EXPECT_EQ(ui[1].stencil, StencilMode::WriteMask);
    EXPECT_EQ(ui[1].stencilRef, 1);
    EXPECT_EQ(ui[2].stencil, StencilMode::InsideMask);
    EXPECT_EQ(ui[3].stencil, StencilMode::OutsideMask);
    EXPECT_EQ(ui[4].stencil, StencilMode::EraseMask) << "the mask closes after its children";
    EXPECT_EQ(ui[4].rect, ui[1].rect);
    EXPECT_EQ(ui[5].stencil, StencilMode::None);
    EXPECT_NEAR(ui[5].color.y, 0xC0 / 255.0f * 0.78f, 1e-3f) << "a button that cannot be pressed is greyed";
    EXPECT_NEAR(ui[5].color.w, 0.5f, 1e-3f);
    EXPECT_EQ(ui[6].text, "Buy");
    EXPECT_EQ(ui[6].color, glm::vec4(1)) << "only the button's own graphic is tinted";
    // Screen pixels: the window's centre is 50 canvas units left of and 110 below the middle.
    EXPECT_FLOAT_EQ(ui[1].rect.x, 200 + (-50 - 35) * 2.0f);
    // Half of the 70-unit side is 35, so at scale 2 the left edge is 200 - 170 = 30 and the bottom
    // edge 320 - 290 = 30.
    EXPECT_FLOAT_EQ(ui[1].rect.y, 320 + (-110 - 35) * 2.0f);
    EXPECT_FLOAT_EQ(ui[1].rect.width, 140.0f);

    game.Get<Button>("Buy")->SetInteractable(true);
    game.Find("Window")->SetActive(false);
    render.BuildFrame();
    // The window's four items, indices 1 to 4, are gone, so the button's graphic moves from 5 to
    // 1. Now that it can be pressed, it shows its own colour, without the grey and the half alpha.
    ASSERT_EQ(ui.size(), 3u);
    EXPECT_EQ(ui[1].color, glm::vec4(0x30 / 255.0f, 0xC0 / 255.0f, 0x30 / 255.0f, 1.0f));
}

TEST(RenderService, PostProcessWhileItsObjectIsActive) {
    TestGame game;
    ASSERT_TRUE(game.LoadJson(R"({"objects": [{"name": "Backdrop", "active": false,
        "components": [{"type": "PostProcess", "_darken": 0.6, "_blurRadius": 8}]}]})"));
    auto& render = game.engine().Service<RenderService>();
    render.BuildFrame();
    EXPECT_FALSE(render.frame().post.active);
    game.Find("Backdrop")->SetActive(true);
    render.BuildFrame();
    EXPECT_TRUE(render.frame().post.active);
    EXPECT_FLOAT_EQ(render.frame().post.darken, 0.6f);
    EXPECT_FLOAT_EQ(render.frame().post.blurRadius, 8.0f) << "the blur is set for a 1080-pixel-wide screen";
    game.Find("Backdrop")->SetActive(false);
    render.BuildFrame();
    EXPECT_FALSE(render.frame().post.active);
}

TEST(RenderService, BurstsGoOffWhereTheirObjectIsAtTheRenderPhase) {
    TestGame game;
    ASSERT_TRUE(game.LoadJson(R"({"objects": [
        {"name": "Puff", "active": false, "components": [{"type": "ParticleBurst", "_count": 8, "_lifetime": 0.5}]},
        {"name": "Filler", "active": false, "components": [{"type": "ParticleBurst", "_count": 5}]}]})"));
    auto& render = game.engine().Service<RenderService>();
    game.Step();
    EXPECT_EQ(render.particles().aliveCount(), 0u);

    GameObject* puff = game.Find("Puff");
    puff->SetActive(true);
    // Activation does not fix the place: the position is read when the render phase comes, so a
    // move made later in the same frame still counts.
    puff->transform().SetPosition({5, 0, 5});  // a pool places an effect after taking it
    game.Find("Filler")->SetActive(true);
    game.Find("Filler")->SetActive(false);  // activated and put back at once: never seen
    game.Step();
    ASSERT_EQ(render.particles().aliveCount(), 8u);
    std::vector<ParticleSprite> sprites;
    render.particles().AppendTo(sprites);
    EXPECT_NEAR(sprites[0].position.x, 5.0f, 0.5f);

    // The first 8 particles are still alive and the two calls add one burst, so 8 + 8 = 16.
    game.Get<ParticleBurst>("Puff")->Play();
    game.Get<ParticleBurst>("Puff")->Play();  // twice in a frame is once
    game.Step();
    EXPECT_EQ(render.particles().aliveCount(), 16u);
    game.StepSeconds(0.6);
    EXPECT_EQ(render.particles().aliveCount(), 0u);
}

TEST(RenderService, MeshCombinerMergesItsPartsIntoOneSharedMesh) {
    TestGame game;
    // A printf template: the first %s takes the name, the second the position. A literal percent
    // sign would have to be doubled, and snprintf cuts text longer than the 1024-byte buffers
    // hold, which would leave broken JSON.
    const char* hive =
        R"({"name": "%s", "position": [%s], "components": [{"type": "MeshCombiner"}], "children": [
        {"name": "Body", "position": [0, 0.5, 0], "components": [{"type": "MeshRenderer", "_primitive": "Cylinder", "_color": "#FFCC00FF"}]},
        {"name": "Roof", "position": [0, 1.2, 0], "components": [{"type": "MeshRenderer", "_primitive": "Cone"}]},
        {"name": "Off", "active": false, "components": [{"type": "MeshRenderer", "_primitive": "Sphere"}]}]})";
    char a[1024], b[1024];
    std::snprintf(a, sizeof a, hive, "HiveA", "0, 0, 0");
    std::snprintf(b, sizeof b, hive, "HiveB",
                  "4.37, 0.013, -2.91");  // rounds its parts' matrices its own way
    ASSERT_TRUE(game.LoadJson(
        Str(R"({"objects": [{"name": "Cam", "components": [{"type": "Camera"}]}, )", a, ", ", b, "]}")));
    game.Step();
    auto& render = game.engine().Service<RenderService>();
    auto* combinedA = game.Get<MeshRenderer>("HiveA");
    auto* combinedB = game.Get<MeshRenderer>("HiveB");
    ASSERT_NE(combinedA, nullptr) << "the combiner's object gets a renderer of its own";
    // The hives stand at different places, so tiny rounding differences between their parts'
    // matrices must not split the mesh in two.
    EXPECT_EQ(combinedA->meshHandle(), combinedB->meshHandle()) << "copies of one shape share the mesh";
    const MeshData* merged = render.MeshDataOf(combinedA->meshHandle());
    const size_t parts = MakePrimitive(MeshPrimitive::Cylinder).vertices.size() +
                         MakePrimitive(MeshPrimitive::Cone).vertices.size();
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->vertices.size(), parts) << "inactive parts are left out";
    // The first vertex comes from Body, whose green is 0xCC: 204 / 255 = 0.8.
    EXPECT_NEAR(merged->vertices[0].color.y, 0.8f, 1e-3f) << "each part keeps its colour";
    // Merged parts are switched off; otherwise they would be drawn again on top of the combined
    // mesh and the frame would hold more than two meshes.
    EXPECT_FALSE(game.Find("HiveA")->FindInChildren("Body")->activeSelf());
    render.BuildFrame();
    EXPECT_EQ(render.frame().meshes.size(), 2u);
    const auto& m = render.frame().meshes;
    // glm stores matrices by column, so world[3][0] is the x translation. Taking the larger of the
    // two keeps the check free of the order of the instances.
    EXPECT_FLOAT_EQ(std::max(m[0].world[3][0], m[1].world[3][0]), 4.37f)
        << "drawn under the combiner's own transform";
}

}  // namespace
}  // namespace hive
