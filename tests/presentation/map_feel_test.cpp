// MapEffects, SoundsHandler and HapticsHandler on the first island as it ships: what a player
// sees, hears and feels for each purchase, and what a replay from the save log leaves out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bees/bee_movement.h"
#include "bees/beehive.h"
#include "connections/vertex_selector.h"
#include "flowers/flower.h"
#include "flowers/flower_box.h"
#include "map/vertex.h"
#include "platform/audio/audio_source.h"
#include "platform/haptics/haptics_service.h"
#include "platform/render/particle_burst.h"
#include "platform/resources.h"
#include "presentation/map_effects.h"
#include "presentation/sounds_handler.h"
#include "progress/player_settings.h"
#include "support/test_game.h"

namespace hive {
namespace {

// Fixture for the tests below: it loads the scene at build index 0, runs two frames, finds
// Beehive_1 and empties the haptic record. A test then raises a gameplay event or calls
// UpgradeBeehive, and reads the outcome in three places: live bursts under "Effects", the named
// audio sources and the list of recorded impacts.
class MapFeelTest : public ::testing::Test {
  protected:
    TestGame game;
    Beehive* hive = nullptr;

    void SetUp() override {
        ASSERT_TRUE(game.LoadBuildIndex(0));
        game.Step(2);
        hive = game.Get<Beehive>("Beehive_1");
        ASSERT_TRUE(hive);
        // Impacts are compared as a whole list, so whatever loading and the first two frames
        // recorded has to go before a test starts.
        Haptics().ClearRecord();
    }
    HapticsService& Haptics() { return game.engine().Service<HapticsService>(); }
    // The live effects of one kind, under the pools' effect parent.
    std::vector<GameObject*> Live(const std::string& name) {
        // Passing false leaves inactive objects out, so idle pooled copies are not counted. Names
        // are matched by substring, so a copy may carry more than the template's name.
        std::vector<GameObject*> out;
        for (ParticleBurst* b : game.Find("Effects")->GetComponentsInChildren<ParticleBurst>(false))
            if (b->gameObject().name().find(name) != std::string::npos) out.push_back(&b->gameObject());
        return out;
    }
    AudioSource* Sound(const char* name) { return game.Get<AudioSource>(name); }
    // Takes the place of a finished drag by raising the selector's event directly, with the
    // vertices in the order given.
    void Connect(const char* a, const char* b) {
        game.Get<VertexSelector>("Selector")
            ->VertexConnected.Raise(
                VertexPair(Ref<Vertex>(game.Get<Vertex>(a)), Ref<Vertex>(game.Get<Vertex>(b))));
    }
};

TEST_F(MapFeelTest, ANewConnectionPuffsAtBothEndsAndKnocksOnceForThePair) {
    // The effects wait real time: a game paused or slowed still gets them back.
    for (float scale : {1.0f, 0.0f}) {
        SCOPED_TRACE(scale);
        // The second pass needs an empty record of its own, or the first pass's Medium impact
        // would make two.
        Haptics().ClearRecord();
        game.time().SetTimeScale(scale);
        Connect("Beehive_1", "Beehive_2");
        std::vector<GameObject*> puffs = Live("SpawnBeeEffect");
        ASSERT_EQ(puffs.size(), 2u);
        const Vec3 a = game.Find("Beehive_1")->transform().position();
        const Vec3 b = game.Find("Beehive_2")->transform().position();
        // The puffs may come in either order. If puffs[0] is at a, puffs[1] must be at b;
        // otherwise puffs[1] must be at a and puffs[0] at b.
        const bool firstAtA = glm::distance(puffs[0]->transform().position(), a) < 1e-4f;
        EXPECT_TRUE(firstAtA || glm::distance(puffs[1]->transform().position(), a) < 1e-4f);
        EXPECT_TRUE(glm::distance(puffs[firstAtA ? 1 : 0]->transform().position(), b) < 1e-4f);
        // Comparing the whole list checks the count as well as the strength: two puffs, but one
        // impact.
        EXPECT_EQ(Haptics().recorded(), std::vector<HapticImpact>{HapticImpact::Medium});
        // The two steps bracket the lifetime: still active at 0.9 s, gone at 1.1 s. The pointers
        // are kept from before because Live() no longer lists a puff once it is inactive.
        game.StepSeconds(0.9);
        EXPECT_EQ(puffs[0]->activeSelf(), true);
        game.StepSeconds(0.2);
        EXPECT_FALSE(puffs[0]->activeSelf());
        EXPECT_FALSE(puffs[1]->activeSelf());
    }
}

TEST_F(MapFeelTest, PetalsFallInThePickedFlowersColour) {
    const MaterialAsset* purple = game.engine().resources().Load<MaterialAsset>("Petal_Purple");
    ASSERT_TRUE(purple);
    GameObject* flowerObject = game.engine().CreateObject("PickedFlower");
    // A place away from the origin, so a burst left at a default position fails the distance
    // check.
    flowerObject->transform().SetPosition(Vec3(4, 0, 2));
    Flower* flower = flowerObject->AddComponent<Flower>();
    Flower::FlowerPicked.Raise(purple, flower);
    std::vector<ParticleBurst*> live;
    for (ParticleBurst* b : game.Find("Effects")->GetComponentsInChildren<ParticleBurst>(false))
        live.push_back(b);
    // No name filter here: one pick must give one burst in total, whatever its kind.
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0]->material(), purple);
    EXPECT_LT(glm::distance(live[0]->transform().position(), Vec3(4, 0, 2)), 1e-4f);
    game.StepSeconds(3.1);
    EXPECT_FALSE(live[0]->gameObject().activeSelf());
}

TEST_F(MapFeelTest, AnUpgradeInPlayGivesDustSoundsAndAHeavyKnockAndAReplayGivesNone) {
    hive->UpgradeBeehive(true);
    // Longer than the 0.55 s waited after the upgrade in play, so an effect that merely came late
    // would still be caught.
    game.StepSeconds(1.0);
    EXPECT_TRUE(game.Find("Effects")->GetComponentsInChildren<ParticleBurst>(false).empty());
    EXPECT_FALSE(Sound("BeehiveUpgrade")->isPlaying());
    EXPECT_FALSE(Sound("KeyEarned")->isPlaying());
    EXPECT_TRUE(Haptics().recorded().empty());

    // The replayed upgrade left nothing behind, so the single burst and single impact below belong
    // to this call alone.
    hive->UpgradeBeehive(false);
    game.StepSeconds(0.55);  // the model's drop-in
    auto dust = game.Find("Effects")->GetComponentsInChildren<ParticleBurst>(false);
    ASSERT_EQ(dust.size(), 1u);
    EXPECT_LT(glm::distance(dust[0]->transform().position(), hive->transform().position()), 1e-4f);
    EXPECT_TRUE(Sound("BeehiveUpgrade")->isPlaying());
    EXPECT_GE(Sound("BeehiveUpgrade")->pitch(), 0.9f);
    EXPECT_LE(Sound("BeehiveUpgrade")->pitch(), 1.1f);
    // A delayed sound counts as playing while it waits, so this holds at 0.55 s, before the sound
    // is heard.
    EXPECT_TRUE(Sound("KeyEarned")->isPlaying()) << "waiting its 1.5 s";
    EXPECT_GE(Sound("KeyEarned")->pitch(), 0.9f);
    EXPECT_LE(Sound("KeyEarned")->pitch(), 1.1f);
    EXPECT_EQ(Haptics().recorded(), std::vector<HapticImpact>{HapticImpact::Heavy});
}

TEST_F(MapFeelTest, ABoughtZoneKnocksHeavilyAndMakesNoSound) {
    FlowerBox::ZoneBought.Raise(game.Get<FlowerBox>("FlowerZone_1"));
    EXPECT_EQ(Haptics().recorded(), std::vector<HapticImpact>{HapticImpact::Heavy});
    for (const char* s : {"FlowerDrop", "BeehiveUpgrade", "KeyEarned"})
        EXPECT_FALSE(Sound(s)->isPlaying()) << s;
}

TEST_F(MapFeelTest, EachBeeAtTheFlowersRestartsTheFlowerSoundAtANewPitch) {
    std::vector<float> pitches;
    for (int i = 0; i < 6; ++i) {
        BeeMovement::BeeArrivedAtFlower.Raise();
        EXPECT_TRUE(Sound("FlowerDrop")->isPlaying());
        // The pitch is read right after the raise and before the frame step, so each value belongs
        // to its own arrival.
        pitches.push_back(Sound("FlowerDrop")->pitch());
        game.Step();
    }
    for (float p : pitches) {
        EXPECT_GE(p, 0.8f);
        EXPECT_LE(p, 1.2f);
    }
    // Only the first and last are compared, so neighbours may be equal; a pitch that stayed fixed
    // fails here.
    EXPECT_NE(pitches.front(), pitches.back());
}

TEST_F(MapFeelTest, WithSoundAndVibrationOffNothingReachesTheMixerOrTheDevice) {
    auto& settings = game.engine().Service<PlayerSettings>();
    // Both switches go off before anything happens, then the upgrade, the arrival, the connection
    // and the zone are each triggered once.
    settings.SetSoundOn(false);
    settings.SetVibrationOn(false);
    hive->UpgradeBeehive(false);
    game.StepSeconds(0.55);
    BeeMovement::BeeArrivedAtFlower.Raise();
    Connect("Beehive_1", "Beehive_2");
    FlowerBox::ZoneBought.Raise(game.Get<FlowerBox>("FlowerZone_1"));
    for (const char* s : {"FlowerDrop", "BeehiveUpgrade", "KeyEarned"})
        EXPECT_FALSE(Sound(s)->isPlaying()) << s;
    EXPECT_TRUE(Haptics().recorded().empty());

    settings.SetSoundOn(true);
    settings.SetVibrationOn(true);
    BeeMovement::BeeArrivedAtFlower.Raise();
    Connect("Beehive_1", "Beehive_2");
    EXPECT_TRUE(Sound("FlowerDrop")->isPlaying());
    // Only the new connection's impact is there: the heavy ones suppressed while vibration was off
    // are not delivered later.
    EXPECT_EQ(Haptics().recorded(), std::vector<HapticImpact>{HapticImpact::Medium});
}

// The game has one random stream: a sound that is off must still take its pitch from it, or a
// seeded run would play differently once the player mutes it.
TEST(MapFeelSeedTest, TurningTheSoundOffLeavesTheRandomStreamAsItWas) {
    std::vector<uint32_t> after;
    for (bool soundOn : {true, false}) {
        EngineOptions options;
        options.seed = 42;
        TestGame game(std::move(options));
        game.engine().Service<PlayerSettings>().SetSoundOn(soundOn);
        ASSERT_TRUE(game.LoadBuildIndex(0));
        game.Step(2);
        game.Get<Beehive>("Beehive_1")->UpgradeBeehive(false);
        BeeMovement::BeeArrivedAtFlower.Raise();
        game.StepSeconds(2.0);
        after.push_back(game.engine().random().NextU32());
    }
    EXPECT_EQ(after[0], after[1]);
}

}  // namespace
}  // namespace hive
