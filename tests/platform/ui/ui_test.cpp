/*
 * Runs the UI inside a test game: which graphic a touch hits, how buttons share taps with the map,
 * where a world-space canvas lands on screen, and how a slider sizes its fill. Each test loads a
 * small JSON scene and works in screen pixels, with (540, 960) the centre of the 1080 x 1920
 * screen. Button tests feed raw touches to the input service and step frames so that the game
 * reacts, while the other tests query the UI directly.
 */
#include <gtest/gtest.h>

#include "platform/camera/camera.h"
#include "platform/input/input.h"
#include "platform/input/tap_selectable.h"
#include "platform/input/touch_fingers.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_system.h"
#include "support/test_game.h"

namespace hive {
namespace {

// Drawn only where its mask is not, like the game's inverted-mask image.
class OutsideMaskImage : public UiImage {
    HIVE_COMPONENT(OutsideMaskImage)
  public:
    // Keeps everything the base class worked out for the enclosing mask and swaps the comparison
    // alone. The touch test relies on this too: a point inside the mask passes through this image
    // to the sibling below it.
    UiMaterial MaterialForRendering() const override {
        UiMaterial m = UiImage::MaterialForRendering();
        m.stencilComp = StencilComparison::NotEqual;
        return m;
    }
};
// Lets the JSON below create the component by its type name.
HIVE_REGISTER_COMPONENT(OutsideMaskImage);

// Builds the JSON for one object with a RectTransform and one more component. The extra text goes
// in raw before the components, so it must end with a comma, as in "active": false, while children
// is a comma-separated list of whole objects without the brackets.
std::string Widget(const char* name, const char* type, int x, int y, int w, int h, const char* extra = "",
                   const char* children = "") {
    return Str(R"({"name": ")", name, R"(", )", extra,
               R"("components": [{"type": "RectTransform", "_sizeDelta": [)", w, ", ", h,
               R"(], "_anchoredPosition": [)", x, ", ", y, R"(]}, {"type": ")", type, R"("}], "children": [)",
               children, "]}");
}

TEST(Ui, TouchesHitTheFrontmostGraphicThatTakesThem) {
    TestGame game;  // a 1080 x 1920 screen: canvas units are pixels, (0, 0) the screen's centre
    // The front canvas is listed first in the scene on purpose, so that its sorting order has to
    // beat the order of loading.
    const std::string front = Str(R"({"name": "Front", "components": [{"type": "Canvas", "_sortingOrder": 1}],
        "children": [)",
                                  Widget("Popup", "UiImage", 160, 160, 100, 100), "]}");
    const std::string back = Str(
        R"({"name": "Back", "components": [{"type": "Canvas"}], "children": [)",
        Widget("Panel", "UiImage", 0, 0, 400, 400, "", Widget("Icon", "UiImage", 0, 0, 100, 100).c_str()),
        ",", Widget("Later", "UiImage", 150, 0, 100, 100), ",", Widget("Label", "Text", -150, 0, 100, 100),
        ",", Widget("Hidden", "UiImage", 0, 150, 100, 100, R"("active": false, )"), ",",
        R"({"name": "NoTarget", "components": [{"type": "RectTransform", "_anchoredPosition": [0, -150]},
            {"type": "UiImage", "_raycastTarget": false}]},)",
        R"({"name": "Window", "components": [{"type": "RectTransform", "_sizeDelta": [200, 200],
            "_anchoredPosition": [0, -500]}, {"type": "UiImage"}, {"type": "Mask"}], "children": [)",
        Widget("Inside", "UiImage", 0, 0, 400, 100), ",",
        Widget("Outside", "OutsideMaskImage", 0, 0, 600, 600), "]}]}");
    ASSERT_TRUE(game.LoadJson(Str(R"({"objects": [)", front, ",", back, "]}")));
    const UiSystem& ui = game.engine().Service<UiSystem>();
    struct Case {
        Vec2 px;
        const char* hit;
        const char* why;
    };
    // Window covers x 440 to 640 and y 360 to 560, Inside x 340 to 740 and y 410 to 510, and
    // Outside x 240 to 840 and y 160 to 760. So (700, 460) lies within both children but outside
    // the mask, and (540, 380) is in the mask but below Inside.
    const Case cases[] = {
        {{540, 960}, "Icon", "a child is over its parent"},
        {{690, 960}, "Later", "a later sibling is over an earlier one"},
        {{390, 960}, "Panel", "labels do not take touches"},
        {{540, 1110}, "Panel", "inactive objects take none"},
        {{540, 810}, "Panel", "an image that is no raycast target takes none"},
        {{700, 1120}, "Popup", "a canvas of higher sorting order is in front, whatever came first"},
        {{540, 460}, "Inside", "inside the mask, its child"},
        {{700, 460}, "Outside", "outside the mask only the outside image"},
        {{540, 380}, "Window", "the mask's own image where neither child is drawn"},
        {{100, 1800}, "", "nothing"},
    };
    for (const Case& c : cases) {
        // A miss gives null, which the next line turns into an empty name to match the last case.
        const Graphic* g = ui.Raycast(c.px);
        EXPECT_EQ(g ? g->name() : std::string(), c.hit) << c.why;
    }
    // Hits come front to back: Icon first, then the Panel behind it. The size is asserted first
    // because the next check indexes the list.
    const std::vector<Graphic*> all = ui.RaycastAll(Vec2(540, 960));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1]->name(), "Panel");

    const UiMaterial inside = game.Get<UiImage>("Inside")->MaterialForRendering();
    const UiMaterial outside = game.Get<OutsideMaskImage>("Outside")->MaterialForRendering();
    const UiMaterial mask = game.Get<UiImage>("Window")->MaterialForRendering();
    EXPECT_EQ(inside.stencilComp, StencilComparison::Equal);
    // Compared as a number to pin the enumerator's value as well as its name.
    EXPECT_EQ(static_cast<int>(outside.stencilComp), 6);
    EXPECT_EQ(outside.stencilRef, 1);
    EXPECT_TRUE(mask.writesMask);
    EXPECT_EQ(mask.stencilComp, StencilComparison::Always);
}

// The map from above, a selectable hive under two buttons, and room around them.
const char* kButtons = R"({"objects": [
  {"name": "Cam", "position": [0, 20, 0], "rotation": [90, 0, 0], "components": [{"type": "Camera", "_orthographicSize": 10}]},
  {"name": "Hive", "components": [{"type": "BoxCollider", "_size": [8, 1, 8]}, {"type": "TapSelectable"}]},
  {"name": "Hud", "components": [{"type": "Canvas"}], "children": [
    {"name": "Buy", "components": [{"type": "RectTransform", "_sizeDelta": [120, 120], "_anchoredPosition": [-150, 0]},
      {"type": "UiImage"}, {"type": "Button"}],
     "children": [{"name": "Price", "components": [{"type": "RectTransform"}, {"type": "Text", "_raycastTarget": true}]}]},
    {"name": "Locked", "components": [{"type": "RectTransform", "_sizeDelta": [120, 120], "_anchoredPosition": [150, 0]},
      {"type": "UiImage"}, {"type": "Button", "_interactable": false}]}]}
]})";

class ButtonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(game.LoadJson(kButtons));
        // Each callback just counts, so a test can tell a missing click from a doubled one.
        clicks = game.Get<Button>("Buy")->onClick.Subscribe([this] { ++buyClicks; });
        lockedClicks_ = game.Get<Button>("Locked")->onClick.Subscribe([this] { ++lockedClicks; });
        selects =
            game.Get<TapSelectable>("Hive")->Selected.Subscribe([this](TapSelectable*) { ++hiveSelects; });
    }
    Input& input() { return game.engine().Service<Input>(); }
    // Down at one point, up at another a frame later.
    void Press(Vec2 down, Vec2 up) {
        // Press and release need a frame between them, and the touch state is sampled in that gap,
        // while the finger is still down. Looking the finger up after the release could find none
        // to read.
        input().TouchDown(0, down);
        game.Step();
        sawTouch = input().touchCount() == 1 && input().GetTouch(0).position == down;
        startedOverUI = game.engine().Service<TouchFingers>().FindFinger(0)->startedOverUI;
        input().TouchUp(0, up);
        game.Step(2);
    }
    TestGame game;
    int buyClicks = 0, lockedClicks = 0, hiveSelects = 0;
    bool sawTouch = false, startedOverUI = false;
    // Declared after the game and the counters, so they are destroyed before the things their
    // callbacks use.
    Subscription clicks, lockedClicks_, selects;
};

TEST_F(ButtonTest, ATapOnAButtonClicksItAndGoesNoFurther) {
    // The camera shows 20 world units over 1920 pixels, 96 per unit, so the 8-unit hive spans x
    // 156 to 924 and y 576 to 1344. All three points lie over it, and a tap the UI does not take
    // would therefore select it.
    const Vec2 buy(540 - 150, 960), locked(540 + 150, 960), map(540, 1200);
    Press(buy, buy);
    EXPECT_EQ(buyClicks, 1);
    EXPECT_EQ(hiveSelects, 0) << "the UI took the tap";
    EXPECT_TRUE(sawTouch) << "the raw touch is still there for whoever polls";
    EXPECT_TRUE(startedOverUI);

    Press(buy + Vec2(0, 40), buy + Vec2(0, 40));  // on the button's label: the click goes up to the button
    EXPECT_EQ(buyClicks, 2);

    Press(locked, locked);
    EXPECT_EQ(lockedClicks, 0) << "not interactable";
    EXPECT_EQ(hiveSelects, 0) << "but it still takes the tap";

    Press(buy, map);
    EXPECT_EQ(buyClicks, 2) << "lifted off the button";

    Press(map, map);
    // The count of one also covers the press before this one: it was lifted over the hive but had
    // started on the button, and it selected nothing.
    EXPECT_EQ(hiveSelects, 1);
    EXPECT_FALSE(startedOverUI);

    game.Find("Buy")->SetActive(false);
    // The same pixel as the first tap, which now reaches the hive behind the button.
    Press(buy, buy);
    EXPECT_EQ(buyClicks, 2);
    EXPECT_EQ(hiveSelects, 2) << "a hidden button takes nothing";
}

// Interactability counts at the moment of release, not just at the press. The last part shows that
// the dropped press is not delivered later: after enabling the button again, one direct click
// makes the total exactly one.
TEST_F(ButtonTest, AButtonMadeNonInteractableWhilePressedDoesNotClick) {
    const Vec2 buy(540 - 150, 960);
    input().TouchDown(0, buy);
    game.Step();
    game.Get<Button>("Buy")->SetInteractable(false);
    input().TouchUp(0, buy);
    game.Step();
    EXPECT_EQ(buyClicks, 0);
    game.Get<Button>("Buy")->SetInteractable(true);
    game.Get<Button>("Buy")->Click();
    EXPECT_EQ(buyClicks, 1);
}

TEST(Ui, AWorldSpaceCanvasSitsOverItsWorldPoint) {
    TestGame game;
    ASSERT_TRUE(game.LoadJson(R"({"objects": [
      {"name": "Cam", "position": [0, 20, 0], "rotation": [90, 0, 0], "components": [{"type": "Camera", "_orthographicSize": 10}]},
      {"name": "Sign", "position": [4, 1, 2], "rotation": [90, 0, 0], "scale": 0.01,
       "components": [{"type": "Canvas", "_renderMode": "WorldSpace"}, {"type": "RectTransform", "_sizeDelta": [200, 100]}],
       "children": [{"name": "Tag", "components": [{"type": "RectTransform", "_sizeDelta": [100, 50]}, {"type": "UiImage"}]}]},
      {"name": "Hud", "components": [{"type": "Canvas"}], "children": [
        {"name": "Cover", "components": [{"type": "RectTransform", "_sizeDelta": [2000, 200], "_anchoredPosition": [0, 700]},
          {"type": "UiImage"}]}]}]})"));
    const Camera* cam = Camera::main();
    // An orthographic size of 10 is half the visible height, so 20 units fill 1920 pixels. Tag is
    // 100 x 50 canvas units at scale 0.01, or 1 x 0.5 world units, which makes 96 x 48 pixels.
    const float pxPerUnit = 1920 / 20.0f;
    // Looking straight down, world z runs up the screen. The second place lands at y = 960 + 7.3 *
    // 96 = 1660.8, inside Cover's band from 1560 to 1760, while the first, at y = 1152, is clear
    // of it.
    for (const Vec3& at : {Vec3(4, 1, 2), Vec3(-3, 1, 7.3f)}) {
        game.Find("Sign")->transform().SetPosition(at);
        const Vec2 centre(cam->WorldToScreenPoint(at));
        const ScreenRect r = game.Get<RectTransform>("Tag")->ScreenRect();
        EXPECT_NEAR(r.x + r.width / 2, centre.x, 0.01f);
        EXPECT_NEAR(r.y + r.height / 2, centre.y, 0.01f);
        EXPECT_NEAR(r.width, 1.0f * pxPerUnit, 0.01f);
        EXPECT_NEAR(r.height, 0.5f * pxPerUnit, 0.01f);
        EXPECT_EQ(game.engine().Service<UiSystem>().Raycast(centre)->name(), at.z > 7 ? "Cover" : "Tag")
            << "screen-space UI is in front of world-space UI";
    }
    game.Get<Camera>("Cam")->SetEnabled(false);
    EXPECT_EQ(game.Get<RectTransform>("Tag")->ScreenRect(), ScreenRect{});
    // The point (0, 0) is where the empty rectangle sits, so this also checks that a rectangle
    // without size takes no hit.
    EXPECT_EQ(game.engine().Service<UiSystem>().Raycast(Vec2(0, 0)), nullptr)
        << "without a camera it is nowhere";
}

TEST(Ui, SliderKeepsItsValueInRangeAndItsFillInStep) {
    TestGame game;
    ASSERT_TRUE(
        game.LoadJson(R"({"objects": [{"name": "Hud", "components": [{"type": "Canvas"}], "children": [
      {"name": "Bar", "components": [{"type": "RectTransform", "_sizeDelta": [400, 40]},
        {"type": "Slider", "_maxValue": 20, "_value": 5, "_fillRect": "Fill:RectTransform"}],
       "children": [{"name": "Fill", "components": [{"type": "RectTransform", "_anchorMin": [0, 0], "_anchorMax": [1, 1],
         "_sizeDelta": [0, 0], "_anchoredPosition": [0, 0]}, {"type": "UiImage"}]}]}]}]})"));
    auto* slider = game.Get<Slider>("Bar");
    // The 400-wide bar is centred at x = 540. The fill must stay attached to this left edge at any
    // value.
    const float left = 540 - 200;
    struct Case {
        float max, value, shown, fillWidth;
    };
    // The fill is 400 * shown / max wide, so 5 of 20 gives 100. Values outside the range are
    // clamped, as 30 becomes 10 when the maximum is 10. A maximum of zero must give an empty bar
    // rather than a division by zero.
    const Case cases[] = {
        {20, 5, 5, 100}, {20, 20, 20, 400}, {20, -2, 0, 0}, {10, 30, 10, 400}, {0, 3, 0, 0}};
    for (const Case& c : cases) {
        // The maximum goes first so that the value is clamped against this row's limit. One slider
        // serves all rows, so the previous row's state carries over.
        slider->SetMaxValue(c.max);
        slider->SetValue(c.value);
        EXPECT_EQ(slider->value(), c.shown);
        const ScreenRect fill = game.Get<RectTransform>("Fill")->ScreenRect();
        EXPECT_NEAR(fill.x, left, 0.01f);
        EXPECT_NEAR(fill.width, c.fillWidth, 0.01f) << c.max << " " << c.value;
    }
}

}  // namespace
}  // namespace hive
