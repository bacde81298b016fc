// The first island played on a real save file, with the program started afresh (a new engine
// and UserData back at a first run's values) after purchases, after an upgrade, after a
// clearing and after the island's end: each time the island comes back exactly as it was.
// Then the move to the second island, and a start on it from the file.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/state_report.h"
#include "autoplay/scripted_drag.h"
#include "flowers/flower_box.h"
#include "level/island_switcher.h"
#include "platform/ui/button.h"
#include "progress/save_load_system.h"
#include "progress/store_keys.h"
#include "progress/user_data.h"
#include "support/temp_dir.h"
#include "support/test_game.h"

namespace hive {
namespace {

class Program {
  public:
    explicit Program(const std::string& path) {
        EngineOptions options;
        options.store = OpenSqliteStore(path);
        game = std::make_unique<TestGame>(std::move(options));
        // A player past the tutorial, which holds back the other hives while it runs.
        if (!game->store().HasKey(kSavedKey)) game->store().SetInt(kSavedKey, 1);
        report = std::make_unique<StateReport>(game->engine());
        // As the program opens it: scene 0, whatever the stored level says.
        EXPECT_TRUE(game->engine().LoadSceneNow(0));
        game->Step(2);
    }
    Vec3 At(const std::string& name) const { return game->Find(name)->transform().position(); }
    void Drag(const std::string& from, const std::string& to) {
        ScriptedDrag()
            .Press(At(from))
            .MoveTo(At(from))
            .MoveTo((At(from) + At(to)) * 0.5f)
            .MoveTo(At(to))
            .Hold(2)
            .Release()
            .Run(game->engine());
    }
    void Tap(const std::string& name) { ScriptedDrag().Press(At(name)).Release().Run(game->engine()); }
    Button* ButtonOf(const std::string& path) const {
        Transform* t =
            game->Find(path.substr(0, path.find('/')))->transform().Find(path.substr(path.find('/') + 1));
        return t ? t->gameObject().GetComponent<Button>() : nullptr;
    }
    void Clear(const std::string& zone) {
        FlowerBox* box = game->Get<FlowerBox>(zone);
        while (box && !box->IsMined()) box->PickResource();
        game->Step();
    }
    std::string State() const { return report->Json(); }

    std::unique_ptr<TestGame> game;
    std::unique_ptr<StateReport> report;
};

TEST(SaveRestart, TheFirstIslandComesBackAsItWasAfterEveryRestart) {
    TempDir dir;
    const std::string path = dir.Path("save.db");
    std::string before;
    {
        Program p(path);
        p.Drag("Beehive_1", "FlowerZone_1");
        ASSERT_EQ(p.game->store().GetString("0").rfind("connection Beehive_1-", 0), 0u);
        p.game->StepSeconds(8);  // bees farm; their honey is in the store without a log entry
        UserData::Honey += 2000;
        p.Tap("Beehive_1");
        p.game->Step(2);
        ASSERT_TRUE(p.game->Find("UpgradePopup")->activeSelf());
        p.ButtonOf("UpgradePopup/Panel/Accept")->Click();
        p.game->StepSeconds(1);
        before = p.State();
        EXPECT_NE(before.find("\"Beehive_1\":{\"level\":2}"), std::string::npos) << before;
    }
    {
        Program p(path);
        EXPECT_EQ(p.State(), before) << "after a connection and an upgrade";
        UserData::Keys += 40;
        p.Clear("FlowerZone_1");
        std::string opened;
        for (int n = 2; n <= 14 && opened.empty(); ++n) {
            FlowerBox* zone = p.game->Get<FlowerBox>("FlowerZone_" + std::to_string(n));
            if (zone && zone->IsOpened() && !zone->IsBought()) opened = zone->name();
        }
        ASSERT_FALSE(opened.empty()) << "clearing the first zone opens another";
        p.ButtonOf(opened + "/Canvas/Cover")->Click();
        p.game->StepSeconds(1);
        p.Drag("FlowerZone_1", opened);  // the cleared zone is a hive now
        p.game->Step();
        before = p.State();
        EXPECT_NE(before.find("\"" + opened + "\":{\"pieces\""), std::string::npos);
    }
    {
        Program p(path);
        EXPECT_EQ(p.State(), before) << "after a clearing and a zone bought";
        for (int n = 2; n <= 14; ++n) p.Clear("FlowerZone_" + std::to_string(n));
        EXPECT_TRUE(p.game->Find("NextIsland")->activeSelf());
        before = p.State();
    }
    int32_t honey = 0, keys = 0;
    {
        Program p(path);
        EXPECT_EQ(p.State(), before) << "after the island's end";
        EXPECT_TRUE(p.game->Find("NextIsland")->activeSelf())
            << "the replayed clearing finishes the island again";
        UserData::Honey = p.game->Get<IslandSwitcher>("Switcher")->NextIslandCost() + 10;
        honey = UserData::Honey;
        keys = UserData::Keys;
        p.game->Step();
        p.game->Get<Button>("NextIsland")->Click();
        p.game->Step(2);
        EXPECT_EQ(p.game->engine().activeSceneBuildIndex(), 1);
    }
    int replayed = 0;
    Subscription heard = SaveLoadSystem::LoadedBoughtZone.Subscribe([&](const std::string&) { ++replayed; });
    Program p(path);
    EXPECT_EQ(p.game->engine().activeSceneBuildIndex(), 1);
    EXPECT_EQ(UserData::Level, 2);
    EXPECT_EQ(UserData::Honey, honey);
    EXPECT_EQ(UserData::Keys, keys);
    EXPECT_EQ(replayed, 0);
    EXPECT_FALSE(p.game->store().HasKey(kActionNumberKey));
    EXPECT_NE(p.State().find("\"connections\":[]"), std::string::npos);
}

}  // namespace
}  // namespace hive
