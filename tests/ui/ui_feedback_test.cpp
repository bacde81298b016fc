#include "ui/ui_feedback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bees/bee.h"
#include "bees/beehive.h"
#include "platform/camera/camera.h"
#include "platform/camera/screen.h"
#include "platform/device/offscreen_gl_context.h"
#include "platform/input/input.h"
#include "platform/physics/ray.h"
#include "platform/render/image.h"
#include "platform/render/render_service.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_image.h"
#include "progress/store_keys.h"
#include "progress/user_data.h"
#include "support/image_compare.h"
#include "support/render_fixture.h"
#include "support/test_game.h"
#include "ui/ui_popups.h"

namespace hive {
namespace {

// The first island as the game ships it: the feedback layer, its label pool and the keys display.
class UIFeedbackTest : public ::testing::Test {
  protected:
    TestGame game;
    Camera* camera = nullptr;
    Beehive* hive = nullptr;
    int keysEarned = 0;
    // Declared after the counter, so it is destroyed before it: the callback it stands for writes
    // to keysEarned through this.
    Subscription keySub;

    void SetUp() override {
        ASSERT_TRUE(game.LoadBuildIndex(0));
        game.Step(2);
        camera = Camera::main();
        hive = game.Get<Beehive>("Beehive_1");
        // The tests use both pointers unchecked; a fatal failure here keeps the test body from
        // running.
        ASSERT_TRUE(camera && hive);
        keySub = UIFeedback::KeyEarned.Subscribe([this] { ++keysEarned; });
    }
    // The live labels on the feedback layer (each a dark copy with its bright face on top) and
    // what they say.
    std::vector<Text*> Labels() {
        std::vector<Text*> out;
        GameObject* layer = game.Find("Feedback");
        // Only direct children of the layer count. The bright face is a Text nested in its dark
        // copy, so without the parent check a label would be listed twice.
        for (Text* t : layer->GetComponentsInChildren<Text>(false))
            if (t->transform().parent() == &layer->transform()) out.push_back(t);
        return out;
    }
    std::vector<std::string> Said() {
        std::vector<std::string> out;
        for (Text* t : Labels()) out.push_back(t->text());
        return out;
    }
    // The keys display's icon, where the keys label lands.
    float KeysScale() {
        for (UiImage* image : game.Find("Keys")->GetComponentsInChildren<UiImage>(false))
            if (image->gameObject().name() == "Icon") return image->transform().localScale().x;
        // Zero matches none of the scales the tests expect, so a missing icon fails them.
        return 0.0f;
    }
};

TEST_F(UIFeedbackTest, DeliveryLabelsShowOnlyWhileTheCameraIsCloserThanTheLimit) {
    // The limit itself is excluded: a size of 22 shows nothing, while 21.99 already shows the
    // label.
    struct Case {
        float size;
        bool shown;
    } cases[] = {{22.0f, false}, {21.99f, true}, {30.0f, false}, {8.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        camera->SetOrthographicSize(c.size);
        Bee::ResourceDelivered.Raise(nullptr, 3, hive->transform().position());
        EXPECT_EQ(Said(), c.shown ? std::vector<std::string>{"+3"} : std::vector<std::string>{});
        // Outlasting the label also empties the layer, so the next case starts with no leftover
        // "+3".
        game.StepSeconds(0.8);
        EXPECT_TRUE(Labels().empty()) << "the label goes back to its pool after 0.75 s";
    }
}

TEST_F(UIFeedbackTest, ADeliveryLabelRisesOverItsWorldPointWhileTheCameraPans) {
    camera->SetOrthographicSize(10.0f);
    const Vec3 point = hive->transform().position();
    Bee::ResourceDelivered.Raise(nullptr, 2, point);
    ASSERT_EQ(Labels().size(), 1u);
    // A reference, so later reads give the label's current place, while start keeps a copy of the
    // first one.
    Transform& label = Labels()[0]->transform();
    const Vec3 start = label.position();
    const Vec3 onScreen = camera->WorldToScreenPoint(point);
    EXPECT_NEAR(start.x, onScreen.x, 0.5f);
    EXPECT_NEAR(start.y, onScreen.y, 0.5f);

    game.Find("CameraRig")
        ->transform()
        .SetPosition(game.Find("CameraRig")->transform().position() + Vec3(3, 0, 0));
    // Half of the 0.75 s life, so the label should have climbed 0.375 / 0.75 * 200 = 100 pixels.
    game.StepSeconds(0.375);
    // Projected again because the pan has changed where the same world point falls on screen.
    const Vec3 now = camera->WorldToScreenPoint(point);
    EXPECT_NEAR(label.position().x, now.x, 0.5f) << "it stays over the point, not where it started";
    // Proves that the pan really moved the point; otherwise a label that never followed it could
    // pass the check above.
    EXPECT_LT(now.x, onScreen.x - 10.0f);
    EXPECT_NEAR(label.position().y - now.y, 100.0f, 10.0f) << "half way up its 200 pixels";
}

// A delivery label is drawn over the map only: not up in the HUD's top row, not over a popup.
TEST_F(UIFeedbackTest, ADeliveryLabelStaysOffTheHudRowAndOffAnOpenPopup) {
    const float top = static_cast<float>(game.engine().Service<Screen>().height()) -
                      285.0f * game.Get<Canvas>("Hud")->scaleFactor();
    auto drawn = [&](Text* label) { return label->enabled(); };
    struct Case {
        const char* where;
        float screenY;  // of the delivery, as a share of the height below the HUD band
        bool popup;
        bool drawn;
    } cases[] = {
        {"mid map", 0.5f, false, true},
        {"just under the HUD band", 0.97f, false, false},  // its rise takes it into the band
        {"under an open popup", 0.5f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const Vec2 px(static_cast<float>(game.engine().Service<Screen>().width()) / 2, c.screenY * top);
        const Ray ray = camera->ScreenPointToRay(px);
        const Vec3 point = ray.GetPoint(-ray.origin.y / ray.direction.y);
        if (c.popup) UIPopups::Instance->ShowUpgradePopup(point, hive);
        game.StepSeconds(0.6);
        Bee::ResourceDelivered.Raise(nullptr, 4, point);
        game.StepSeconds(0.4);
        ASSERT_EQ(Labels().size(), 1u);
        EXPECT_EQ(drawn(Labels()[0]), c.drawn);
        UIPopups::Instance->ClosePopup();
        game.StepSeconds(1.0);
    }
}

TEST_F(UIFeedbackTest, AnUpgradeInPlayShowsTheLevelAndTheKeysAndPulsesTheKeysDisplay) {
    hive->UpgradeBeehive(true);  // level 2 from the save log: no labels
    hive->UpgradeBeehive(false);
    // The level has already changed from 1 to 3 with no time stepped; the labels and the key event
    // are checked only after the drop.
    ASSERT_EQ(hive->GetCurrentLevel(), 3);
    game.StepSeconds(0.6);  // the model drops in
    EXPECT_EQ(keysEarned, 1);
    std::vector<std::string> said = Said();
    // Sorted so that the order of labels on the layer does not matter; '+' comes before 'L'.
    std::sort(said.begin(), said.end());
    EXPECT_EQ(said, (std::vector<std::string>{"+3", "Level 3"}));
    EXPECT_FLOAT_EQ(KeysScale(), 1.0f);

    // Samples the pulse 2.3 s after the upgrade (0.6 + 1.7); one second later the icon must be
    // back at its normal size.
    game.StepSeconds(1.5 + 0.2);
    EXPECT_GT(KeysScale(), 1.05f) << "the keys arrived and the display grows";
    game.StepSeconds(1.0);
    EXPECT_NEAR(KeysScale(), 1.0f, 1e-4f);
    EXPECT_TRUE(Labels().empty());
}

TEST_F(UIFeedbackTest, ATapOnAHiveAtTheTopLevelSaysSoAndOpensNoPopup) {
    hive->UpgradeBeehive(true);
    hive->UpgradeBeehive(true);
    ASSERT_EQ(hive->GetCurrentLevel(), Beehive::kMaxLevel);
    const Vec2 px = Vec2(camera->WorldToScreenPoint(hive->transform().position()));
    Input& input = game.engine().Service<Input>();
    input.TouchDown(0, px);
    game.Step();
    input.TouchUp(0, px);
    game.Step(2);
    EXPECT_EQ(Said(), std::vector<std::string>{UIFeedback::kTopLevelText});
    GameObject* popup = UIPopups::Instance->currentPopup();
    EXPECT_FALSE(popup && popup->activeInHierarchy());
    game.StepSeconds(1.1);
    EXPECT_TRUE(Labels().empty());
}

TEST_F(UIFeedbackTest, ReplayedUpgradesShowNothing) {
    hive->UpgradeBeehive(true);
    // Longer than the 0.6 s after which an upgrade in play has shown its labels, so a late one
    // would be caught too.
    game.StepSeconds(1.0);
    EXPECT_EQ(hive->GetCurrentLevel(), 2);
    EXPECT_EQ(keysEarned, 0);
    EXPECT_TRUE(Labels().empty());
}

// How a level-up looks on the hive, half way up its rise: a change of look shows here.
TEST(UIFeedbackLook, ALevelUpLabelMatchesItsGolden) {
    auto context = OffscreenGlContext::Create(270, 480);
    ASSERT_NE(context, nullptr) << "no offscreen OpenGL ES 3 context (is Mesa's libgl1-mesa-dri installed?)";
    TestGame game;
    game.store().SetInt(kSavedKey, 1);  // past the tutorial
    // The same size as the context, and set before the level loads.
    game.engine().Service<Screen>().SetSize(270, 480);
    ASSERT_TRUE(game.LoadBuildIndex(0));
    game.StepSeconds(1.5);
    game.Get<Beehive>("Beehive_1")->UpgradeBeehive(false);
    // The moment matters: the label moves, so another delay would draw it at a different height
    // than in the golden.
    game.StepSeconds(0.5 + 0.5);
    Image shot;
    ASSERT_TRUE(test::DrawNextFrame(game.engine(), *context, shot));
    test::ExpectMatchesGolden(shot, "ui/golden", "level_up_label", 12, 0.01);
}

}  // namespace
}  // namespace hive
