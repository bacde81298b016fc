/*
 * Drives the connection and upgrade popups through UIPopups in a small scene, from the offer to
 * the purchase, refusal or closing. Tests set the shared UserData balance directly, show a popup,
 * step frames and then read colours, labels and active flags. Some effects are immediate and
 * others wait for the next step, so where a test steps is part of what it checks. A popup's state
 * turns false when it starts to close, while its object is expected to be inactive after the
 * closing animation.
 */
#include "ui/ui_popups.h"

#include <gtest/gtest.h>

#include "bees/beehive.h"
#include "platform/camera/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_image.h"
#include "progress/user_data.h"
#include "support/test_game.h"
#include "ui/ui_beehive_upgrade_popup.h"
#include "ui/ui_connect_popup.h"

namespace hive {
namespace {

EngineOptions BeesData() {
    EngineOptions o;
    // The two strings are joined at compile time, so HIVE_TEST_DIR has to be a string literal. The
    // hive in kScene names its data, BeehiveDataYellow, instead of spelling it out.
    o.dataDir = HIVE_TEST_DIR "/data/bees";
    return o;
}

// These must equal _availibleColor and _unavailibleColor in kScene, since the colour checks
// compare against them.
const Color kGreen{0, 1, 0, 1};
const Color kRed{1, 0, 0, 1};

// A camera looking straight down, one hive in a zone of ratio 1.5 (upgrades cost 16, then 60),
// and the two popups with their background button on a screen canvas.
const char* kScene = R"({ "objects": [
  { "name": "Camera", "position": [0, 20, 0], "rotation": [90, 0, 0],
    "components": [ { "type": "Camera", "_orthographicSize": 10, "_isMain": true } ] },
  { "name": "Meadow", "components": [ { "type": "Zone", "_zoneCostRatio": 1.5 } ], "children": [
    { "name": "A", "position": [2, 0, 3], "components": [
      { "type": "Vertex", "_vertexType": "Beehive", "_isSelectable": true },
      { "type": "Beehive", "_vertex": ".:Vertex", "_beehiveData": "BeehiveDataYellow" } ] } ] },
  { "name": "Hud", "components": [ { "type": "Canvas" } ], "children": [
    { "name": "Background", "active": false, "components": [
      { "type": "RectTransform", "_anchorMin": [0, 0], "_anchorMax": [1, 1], "_sizeDelta": [0, 0] },
      { "type": "UiImage" }, { "type": "Button" } ] },
    { "name": "ConnectPopup", "active": false, "components": [
      { "type": "RectTransform" },
      { "type": "UIConnectPopup", "_availibleColor": [0, 1, 0, 1], "_unavailibleColor": [1, 0, 0, 1],
        "_costHandler": "Cost", "_connectionCost": "Cost/Price" } ],
      "children": [ { "name": "Cost", "components": [ { "type": "RectTransform" }, { "type": "UiImage" } ],
        "children": [ { "name": "Price", "components": [ { "type": "RectTransform" }, { "type": "Text" } ] } ] } ] },
    { "name": "UpgradePopup", "active": false, "components": [
      { "type": "RectTransform" },
      { "type": "UIBeehiveUpgradePopup", "_level": "Level", "_upgradeCost": "Price", "_acceptButton": "Accept" } ],
      "children": [
        { "name": "Level", "components": [ { "type": "RectTransform" }, { "type": "Text" } ] },
        { "name": "Price", "components": [ { "type": "RectTransform" }, { "type": "Text" } ] },
        { "name": "Accept", "components": [ { "type": "RectTransform" }, { "type": "UiImage" }, { "type": "Button" } ] } ] } ] },
  { "name": "Popups", "components": [ { "type": "UIPopups", "_connectionPopup": "/Hud/ConnectPopup",
      "_beehiveUpgradePopup": "/Hud/UpgradePopup", "_closePopupBGButton": "/Hud/Background" } ] }
] })";

class PopupsTest : public ::testing::Test {
  protected:
    // Building the game resets UserData, so each test starts from the first-run balance and not
    // from what the previous test left.
    TestGame game{BeesData()};
    UIPopups* popups = nullptr;
    UIConnectPopup* connect = nullptr;
    UIBeehiveUpgradePopup* upgrade = nullptr;
    Button* background = nullptr;
    Beehive* hive = nullptr;
    int bought = 0;
    // Declared after game, so it is destroyed first, while the popup it subscribed to still
    // exists.
    Subscription boughtSub;

    void SetUp() override {
        ASSERT_TRUE(game.LoadJson(kScene));
        // Read after the load, and compared with the scene's own object so that an instance left
        // from another scene would be noticed.
        popups = UIPopups::Instance;
        ASSERT_EQ(popups, game.Get<UIPopups>("Popups"));
        connect = game.Get<UIConnectPopup>("ConnectPopup");
        upgrade = game.Get<UIBeehiveUpgradePopup>("UpgradePopup");
        background = game.Get<Button>("Background");
        hive = game.Get<Beehive>("A");
        ASSERT_TRUE(connect && upgrade && background && hive);
        boughtSub = connect->ConnectionBought.Subscribe([this] { ++bought; });
        // One frame runs before the test body, so the tests begin with a scene that has already
        // been updated.
        game.Step();
    }
    Color CostColour() { return game.Get<UiImage>("Cost")->color(); }
    // Finds by name across the scene. Two objects are called Price, and this gives the one in the
    // connection popup.
    std::string Label(const char* object) { return game.Find(object)->GetComponent<Text>()->text(); }
    Button* Accept() { return game.Get<Button>("Accept"); }
    bool BackgroundShown() { return game.Find("Background")->activeSelf(); }
};

TEST_F(PopupsTest, ConnectionPriceIsShownCompact) {
    // The popup threshold applies, so 1000 is already shortened. Most of these prices exceed the
    // balance, which does not affect the label.
    const std::pair<int32_t, const char*> cases[] = {
        {999, "999"}, {1000, "1.0k"}, {1250, "1.2k"}, {1999, "1.9k"}, {12345, "12.3k"}};
    for (const auto& [price, label] : cases) {
        popups->ShowConnectionPopup(Vec3(0, 1, 0), price);
        game.Step();
        EXPECT_EQ(Label("Price"), label);
    }
}

TEST_F(PopupsTest, ConnectionAtExactlyTheHoneyIsBought) {
    UserData::Honey = 120;
    popups->ShowConnectionPopup(Vec3(0, 1, 0), 120);
    EXPECT_TRUE(BackgroundShown());
    // The colour is right as soon as the popup is shown, before a frame has run.
    EXPECT_EQ(CostColour(), kGreen);
    game.Step();
    popups->TryMakeConnection();
    // 120 - 120 = 0: a price equal to the balance is affordable.
    EXPECT_EQ(UserData::Honey, 0);
    EXPECT_EQ(bought, 1);
    EXPECT_FALSE(connect->GetPopupState());
    // Buying a connection hides the background at once, unlike accepting an upgrade, where it
    // stays until the next step.
    EXPECT_FALSE(BackgroundShown());
    game.StepSeconds(0.6);
    EXPECT_FALSE(game.Find("ConnectPopup")->activeSelf());
}

TEST_F(PopupsTest, ConnectionOneAboveTheHoneyIsRefusedAndClosed) {
    UserData::Honey = 120;
    // One more than the balance: nothing is charged and no event fires, yet the popup closes as it
    // does after a purchase.
    popups->ShowConnectionPopup(Vec3(0, 1, 0), 121);
    EXPECT_EQ(CostColour(), kRed);
    game.Step();
    popups->TryMakeConnection();
    EXPECT_EQ(UserData::Honey, 120);
    EXPECT_EQ(bought, 0);
    EXPECT_FALSE(connect->GetPopupState());
    EXPECT_FALSE(BackgroundShown());
}

TEST_F(PopupsTest, ColourTurnsAvailableWhileOpenButNotBack) {
    UserData::Honey = 100;
    popups->ShowConnectionPopup(Vec3(0, 1, 0), 150);
    game.Step();
    EXPECT_EQ(CostColour(), kRed);
    // The open popup takes up the new balance at the next step; 150 against a price of 150 is
    // enough.
    UserData::Honey = 150;
    game.Step();
    EXPECT_EQ(CostColour(), kGreen);
    UserData::Honey = 100;
    game.Step();
    EXPECT_EQ(CostColour(), kGreen);
    popups->ShowConnectionPopup(Vec3(0, 1, 0), 150);  // only a new offer looks again
    EXPECT_EQ(CostColour(), kRed);
}

TEST_F(PopupsTest, PopupStandsOnTheProjectedPointSoItNeverCoversItsHive) {
    Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    hive->EnableUpgradeMenu();
    // The hive stands at (2, 0, 3) and the popup's point is 3 above it. Seen from straight above,
    // height does not move a point across the screen, so both project to the same x and y, and the
    // gap checked below comes from the popup's own placement.
    const Vec3 expected = camera->WorldToScreenPoint(Vec3(2, 3, 3));
    const Vec3 hiveOnScreen = camera->WorldToScreenPoint(Vec3(2, 0, 3));
    const Vec3 at = game.Find("UpgradePopup")->transform().position();
    // Its lower edge when fully open (it grows in from nothing).
    const RectTransform* rect = game.Get<RectTransform>("UpgradePopup");
    // The position is in screen pixels and the size in canvas units, hence the scale factor. With
    // a pivot of 0.5, a height of 100 and a scale of 1, the edge would be 50 below the position.
    const float bottom = at.y - rect->pivot().y * rect->size().y * rect->rootCanvas()->scaleFactor();
    EXPECT_NEAR(at.x, expected.x, 1e-3f);
    EXPECT_GT(bottom, expected.y) << "its lower edge is above the point";
    EXPECT_LT(bottom, expected.y + 30.0f);
    EXPECT_GT(bottom, hiveOnScreen.y);
    EXPECT_EQ(at.z, 0.0f);
    // Placed once: the map moving under it does not carry it along.
    camera->transform().SetPosition(Vec3(5, 20, 0));
    game.Step();
    EXPECT_EQ(game.Find("UpgradePopup")->transform().position(), at);
}

TEST_F(PopupsTest, BackgroundButtonClosesThePopupAtTheNextCheck) {
    popups->ShowUpgradePopup(Vec3(0, 0, 0), hive);
    game.Step();
    background->Click();
    // The click alone closes nothing; the popup is still open until the following step.
    EXPECT_TRUE(upgrade->GetPopupState());
    game.Step();
    EXPECT_FALSE(upgrade->GetPopupState());
    EXPECT_FALSE(BackgroundShown());
    game.StepSeconds(0.6);
    EXPECT_FALSE(game.Find("UpgradePopup")->activeSelf());
    // The placement routine took its click handler with it.
    EXPECT_EQ(background->onClick.SubscriberCount(), 0u);
}

TEST_F(PopupsTest, RestingFingerKeepsOneWatcherAndLetsThePopupGrow) {
    UserData::Honey = 500;
    // The same offer is repeated on 45 frames, as when a finger rests on a target. A repeat must
    // neither add another click handler nor restart the growth, or the count would exceed 1 and
    // the scale would fall short of 1.
    for (int frame = 0; frame < 45; ++frame) {
        popups->ShowConnectionPopup(Vec3(0, 1, 0), 90);
        game.Step();
    }
    EXPECT_EQ(background->onClick.SubscriberCount(), 1u);
    EXPECT_EQ(game.Find("ConnectPopup")->transform().localScale(), Vec3(1));
    popups->ClosePopup();
    game.Step(2);
    EXPECT_EQ(background->onClick.SubscriberCount(), 0u);
}

TEST_F(PopupsTest, TryMakeConnectionAfterTheUpgradePopupOnlyClosesIt) {
    UserData::Honey = 500;
    popups->ShowConnectionPopup(Vec3(0, 1, 0), 50);
    // The upgrade popup replaces the connection popup as the current one, so the pending price of
    // 50 must not be charged.
    popups->ShowUpgradePopup(Vec3(0, 0, 0), hive);
    game.Step();
    popups->TryMakeConnection();
    EXPECT_EQ(UserData::Honey, 500);
    EXPECT_EQ(bought, 0);
    EXPECT_FALSE(upgrade->GetPopupState());
    // Closing does not clear the current popup, so a non-null value does not mean that one is
    // open.
    EXPECT_EQ(popups->currentPopup(), &upgrade->gameObject());
}

TEST_F(PopupsTest, UpgradeIsOfferedAndBoughtOnce) {
    // Takes the hive to level 2, so the offer is the second price, 60, and the label names the
    // level it leads to. Honey and Keys are set afterwards to keep this first upgrade out of the
    // counts.
    hive->UpgradeBeehive(true);
    // One short of the price, so the button must stay disabled both on opening and after a step.
    UserData::Honey = 59;
    UserData::Keys = 0;
    hive->EnableUpgradeMenu();
    EXPECT_EQ(Label("Level"), "Level 3");
    // Looked up under the upgrade popup because a search of the whole scene by this name finds the
    // connection popup's label.
    EXPECT_EQ(game.Find("UpgradePopup")->transform().Find("Price")->gameObject().GetComponent<Text>()->text(),
              "60");
    EXPECT_FALSE(Accept()->interactable());
    game.Step();
    EXPECT_FALSE(Accept()->interactable());
    UserData::Honey = 130;
    game.Step();
    ASSERT_TRUE(Accept()->interactable());

    Accept()->Click();
    // 130 - 60 = 70. What is left would still cover 60, so a lack of honey is not what stops the
    // second click below.
    EXPECT_EQ(UserData::Honey, 70);
    EXPECT_EQ(hive->GetCurrentLevel(), 3);
    EXPECT_EQ(UserData::Keys, 3);
    EXPECT_FALSE(upgrade->GetPopupState());
    EXPECT_TRUE(BackgroundShown());  // until the placement routine's next look
    Accept()->Click();               // the popup is still shrinking away
    EXPECT_EQ(UserData::Honey, 70);
    EXPECT_EQ(hive->GetCurrentLevel(), 3);
    game.Step();
    EXPECT_FALSE(BackgroundShown());

    hive->EnableUpgradeMenu();  // level 3: no offer
    EXPECT_FALSE(upgrade->GetPopupState());
}

TEST_F(PopupsTest, NothingHappensBeforeAnyPopupWasShown) {
    popups->TryMakeConnection();
    popups->ClosePopup();
    // Prices of zero and below are not offers: no popup becomes current and the background stays
    // hidden.
    popups->ShowConnectionPopup(Vec3(0), 0);
    popups->ShowConnectionPopup(Vec3(0), -5);
    EXPECT_EQ(popups->currentPopup(), nullptr);
    EXPECT_FALSE(BackgroundShown());
    EXPECT_EQ(bought, 0);
}

}  // namespace
}  // namespace hive
