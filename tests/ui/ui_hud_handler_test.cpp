// The honey and keys display on the first island: which event rewrites which label, in the
// compact honey number, and honey that follows an upgrade as soon as it is paid for.
#include "ui/ui_hud_handler.h"

#include <gtest/gtest.h>

#include "bees/beehive.h"
#include "bees/resource_item.h"
#include "flowers/flower_box.h"
#include "progress/save_load_system.h"
#include "progress/user_data.h"
#include "support/test_game.h"
#include "ui/compact_number.h"

namespace hive {
namespace {

// The label pointers are looked up once per test and stay usable only while the level loaded in
// SetUp is there.
class HudTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(game.LoadBuildIndex(0));
        game.Step();
        honey = game.Find("Honey")->transform().Find("Count")->gameObject().GetComponent<Text>();
        keys = game.Find("Keys")->transform().Find("Count")->gameObject().GetComponent<Text>();
    }
    TestGame game;
    Text* honey = nullptr;
    Text* keys = nullptr;
};

TEST_F(HudTest, EachEventRewritesItsLabel) {
    EXPECT_EQ(honey->text(), "175");
    EXPECT_EQ(keys->text(), "0");

    // Up to and including 1000 the number is written in full. Above that it is in thousands with
    // one decimal, cut and not rounded: 1099 gives "1.0k", and 12345 gives "12.3k".
    const struct {
        int32_t honey;
        const char* shown;
    } amounts[] = {{999, "999"},   {1000, "1000"}, {1001, "1.0k"},
                   {1099, "1.0k"}, {1100, "1.1k"}, {12345, "12.3k"}};
    for (const auto& a : amounts) {
        UserData::Honey = a.honey;
        // The label shows the total held in UserData, not the amount raised, which stays 1
        // throughout.
        ResourceItem::ResourceEarned.Raise(ResourceType::Flowers, 1);
        EXPECT_EQ(honey->text(), a.shown) << a.honey;
    }

    // A zone bought rewrites only the keys, never abbreviated.
    UserData::Honey = 5;
    UserData::Keys = 12345;
    // Honey is now 5, but its label must keep "12.3k" from the last pass of the loop, which shows
    // that this event leaves it alone.
    FlowerBox::ZoneBought.Raise(nullptr);
    EXPECT_EQ(keys->text(), "12345");
    EXPECT_EQ(honey->text(), "12.3k");

    // Here the totals come with the event: the labels show 1250 and 3, although the test last set
    // UserData to 5 and 12345.
    SaveLoadSystem::UpdateHoneyAndKeys.Raise(1250, 3);
    EXPECT_EQ(honey->text(), "1.2k");
    EXPECT_EQ(keys->text(), "3");
}

TEST_F(HudTest, HoneyFollowsAnUpgradeAsSoonAsItIsPaidFor) {
    UserData::Honey = 5000;
    ResourceItem::ResourceEarned.Raise(ResourceType::Honey, 1);
    Beehive* hive = game.Get<Beehive>("Beehive_1");
    // Read before the purchase, as the cost belongs to the hive's current state.
    const int32_t price = hive->GetCurrentCost();
    hive->EnableUpgradeMenu();
    game.Step(2);
    game.Find("UpgradePopup")->transform().Find("Panel/Accept")->gameObject().GetComponent<Button>()->Click();
    // No step is run after the click, so both the payment and the new honey text must happen
    // within it.
    EXPECT_EQ(UserData::Honey, 5000 - price);
    EXPECT_EQ(honey->text(), CompactNumber(5000 - price, kDisplayCompactThreshold));
    EXPECT_EQ(keys->text(), "0") << "the keys come when the new model has dropped in";
    game.StepSeconds(1.0);
    EXPECT_EQ(keys->text(), "2");
}

}  // namespace
}  // namespace hive
