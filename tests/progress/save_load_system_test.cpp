// The save log on a small farming island: what each logged text leaves after the replay, what
// play writes, the wipe when the island changes, the balances kept every frame, and a restart
// from a real save file.
#include "progress/save_load_system.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "bees/resource_item.h"
#include "flowers/farm_island.h"
#include "progress/store_keys.h"
#include "support/temp_dir.h"

namespace hive {
namespace {

// Adds a SaveLoadSystem object to the farm island's JSON and points it at the graph by path, so
// the plain farm scene gains a save log without a scene file of its own.
std::string SavedFarmJson(const FarmOptions& options = {}) {
    nlohmann::json doc = nlohmann::json::parse(FarmIslandJson(options));
    doc["objects"].push_back(
        {{"name", "SaveLoad"}, {"components", {{{"type", "SaveLoadSystem"}, {"_islandGraph", "/Graph"}}}}});
    return doc.dump();
}

// The farming island with a save system, on the store the options bring (in memory by default).
class SavedFarm {
  public:
    explicit SavedFarm(EngineOptions engine = FarmTestData()) : game(std::move(engine)) {}
    // Kept apart from construction so that a test can fill the store first; the log is replayed in
    // the frames stepped afterwards. graph is null until this has run, and Summary() needs it.
    void LoadSaved() {
        ASSERT_TRUE(game.LoadJson(SavedFarmJson()));
        graph = game.Get<IslandGraph>("Graph");
    }
    KeyValueStore& store() { return game.store(); }
    FlowerBox* Zone(const std::string& name) const { return game.Get<FlowerBox>(name); }
    Beehive* Hive(const std::string& name) const { return game.Get<Beehive>(name); }
    Vec3 At(const std::string& name) const { return game.Find(name)->transform().position(); }

    // Zones, connections in the order made, and hive levels, in one line.
    std::string Summary() const {
        std::string out;
        for (const char* zone : {"FlowerZone_1", "FlowerZone_2"}) {
            const FlowerBox* box = Zone(zone);
            // Tested from the latest state back to the earliest, because a zone further along may
            // still answer yes to an earlier question. A zone that can't be found counts as
            // cleared.
            const char* state = !box || box->IsMined() ? "cleared"
                                : box->IsBought()      ? "bought"
                                : box->IsOpened()      ? "buyable"
                                                       : "locked";
            out += std::string(zone) + ":" + state + " ";
        }
        out += "|";
        for (const VertexPair& pair : graph->Connections())
            out += " " + pair.first->name() + "-" + pair.second->name();
        out += " |";
        // FlowerZone_1 appears here only once clearing has made it a hive. The level follows the
        // name directly, so "FlowerZone_12" in an expected text means FlowerZone_1 at level 2.
        for (const char* hive : {"H", "N", "FlowerZone_1"})
            if (const Beehive* h = Hive(hive))
                out += " " + std::string(hive) + std::to_string(h->GetCurrentLevel());
        return out;
    }

    TestGame game;
    IslandGraph* graph = nullptr;
};

TEST(SaveLog, EachLoggedTextReplaysAsItReads) {
    struct Case {
        const char* what;
        std::vector<const char*> log;  // nullptr: no entry under that index
        int actionNumber;              // -1: the log's length
        const char* expect;
    };
    // The untouched island: first zone for sale, second locked, no connections, both hives at
    // level 1. Logs with nothing usable in them must leave exactly this.
    const char* none = "FlowerZone_1:buyable FlowerZone_2:locked | | H1 N1";
    const Case cases[] = {
        {"empty log", {}, -1, none},
        {"two spaces", {"bought  FlowerZone_1"}, -1, "FlowerZone_1:bought FlowerZone_2:locked | | H1 N1"},
        {"a space inside the name is dropped",
         {"bought Flower Zone_1"},
         -1,
         "FlowerZone_1:bought FlowerZone_2:locked | | H1 N1"},
        {"verb alone", {"bought", "upgraded"}, -1, none},
        {"unknown verb, then the rest",
         {"sold FlowerZone_1", "Upgraded N", "upgraded H"},
         -1,
         "FlowerZone_1:buyable FlowerZone_2:locked | | H2 N1"},
        {"a missing index",
         {"upgraded H", nullptr, "upgraded N"},
         3,
         "FlowerZone_1:buyable FlowerZone_2:locked | | H2 N2"},
        // A damaged count: the entries there replay, and the first frame does not wait for
        // two billion absent ones.
        {"a count of two billion",
         {"upgraded H", nullptr, "upgraded N"},
         std::numeric_limits<int32_t>::max(),
         "FlowerZone_1:buyable FlowerZone_2:locked | | H2 N2"},
        {"entries past actionNumber",
         {"upgraded H", "upgraded N"},
         1,
         "FlowerZone_1:buyable FlowerZone_2:locked | | H2 N1"},
        {"two \"-\"",
         {"bought FlowerZone_1", "connection H-Flower-Zone_1"},
         -1,
         "FlowerZone_1:bought FlowerZone_2:locked | H-FlowerZone_1 | H1 N1"},
        {"a two-segment connection",
         {"bought FlowerZone_1", "connection N-H", "connection H-FlowerZone_1"},
         -1,
         "FlowerZone_1:bought FlowerZone_2:locked | N-H H-FlowerZone_1 | H1 N1"},
        {"a name the island lacks", {"connection H-Nowhere", "bought FlowerZone_9"}, -1, none},
        {"a clearing, then its hive's upgrade",
         {"bought FlowerZone_1", "destroyed FlowerZone_1", "upgraded FlowerZone_1"},
         -1,
         "FlowerZone_1:cleared FlowerZone_2:buyable | | H1 N1 FlowerZone_12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh farm for each case, so no entry or purchase carries over from the case before.
        SavedFarm farm;
        for (size_t i = 0; i < c.log.size(); ++i)
            if (c.log[i]) farm.store().SetString(ActionLogKey(static_cast<int>(i)), c.log[i]);
        // Written apart from the entries, so a case can make the count disagree with them: with
        // two entries and a count of 1, only "upgraded H" is replayed and N stays at level 1.
        farm.store().SetInt(kActionNumberKey,
                            c.actionNumber < 0 ? static_cast<int>(c.log.size()) : c.actionNumber);
        farm.LoadSaved();
        farm.game.Step(2);
        EXPECT_EQ(farm.Summary(), c.expect);
        // Replays write nothing: the next entry still goes after the last one read.
        EXPECT_EQ(SaveLoadSystem::Instance->actionNumber,
                  c.actionNumber < 0 ? static_cast<int>(c.log.size()) : c.actionNumber);
    }
    // Without "actionNumber" the entries are not looked at.
    SavedFarm farm;
    farm.store().SetString("0", "upgraded H");
    farm.LoadSaved();
    farm.game.Step(2);
    // An absent count reads as an empty log, so H stays at level 1 although entry "0" is there.
    EXPECT_EQ(farm.Summary(), none);
}

TEST(SaveLog, ParsingKeepsTheVerbBeforeTheFirstSpaceAndDropsEverySeparator) {
    using A = SaveLoadSystem::Actions;
    // The first space ends the verb; the second is a further separator and is dropped from the
    // name.
    EXPECT_EQ(SaveLoadSystem::ParseAction("upgraded  Beehive_1")->second, "Beehive_1");
    EXPECT_EQ(SaveLoadSystem::ParseAction("bought")->first, A::Bought);
    // A verb without a name still parses, with an empty name; as the replay cases show, such an
    // entry changes nothing.
    EXPECT_EQ(SaveLoadSystem::ParseAction("bought")->second, "");
    // With a leading space the text before the first space is empty, which is no known verb, so
    // there is no result.
    EXPECT_FALSE(SaveLoadSystem::ParseAction(" bought X"));
    EXPECT_FALSE(SaveLoadSystem::ParseAction(""));
    EXPECT_EQ(SaveLoadSystem::ParseAction("destroyed a b c")->second, "abc");
    // The first "-" splits the pair and later ones are removed from the second name, so "A-B-C"
    // gives "A" and "BC".
    EXPECT_EQ(SaveLoadSystem::SplitConnection("A-B-C"), (std::pair<std::string, std::string>("A", "BC")));
    EXPECT_EQ(SaveLoadSystem::SplitConnection("AB"), (std::pair<std::string, std::string>("AB", "")));
}

TEST(SaveLog, ANormalStartRestoresBothBalancesBeforeTheReplay) {
    SavedFarm farm;
    farm.store().SetInt(kHoneyKey, 500);
    farm.store().SetInt(kKeysKey, 4);
    farm.store().SetString("0", "bought FlowerZone_1");
    farm.store().SetInt(kActionNumberKey, 1);
    // Both listeners write to one list, so its order shows which event came first.
    std::vector<std::string> heard;
    Subscription balances = SaveLoadSystem::UpdateHoneyAndKeys.Subscribe([&](int32_t honey, int32_t keys) {
        heard.push_back("balances " + std::to_string(honey) + " " + std::to_string(keys));
    });
    Subscription bought =
        SaveLoadSystem::LoadedBoughtZone.Subscribe([&](const std::string& z) { heard.push_back(z); });
    farm.LoadSaved();
    farm.game.Step();
    // The balances are announced once, and before the zone is replayed, so whoever hears a
    // replayed purchase already has the restored amounts.
    EXPECT_EQ(heard, (std::vector<std::string>{"balances 500 4", "FlowerZone_1"}));
    EXPECT_EQ(UserData::Honey, 500);
    EXPECT_EQ(UserData::Keys, 4);
}

TEST(SaveLog, TheFirstFrameOfANewIslandWipesTheStoreButNotTheProgress) {
    SavedFarm farm;
    KeyValueStore& s = farm.store();
    // This flag is what makes the first frame take the wipe instead of the replay. The values
    // after it fall into two groups: progress that must survive, and island data that must go.
    s.SetInt(kNeedLoadKey, 1);
    s.SetInt(kLevelKey, 2);
    s.SetInt(kHoneyKey, 900);
    s.SetInt(kKeysKey, 6);
    s.SetInt(kSessionsKey, 4);
    s.SetFloat(kConnectionKoeffKey, 1.25f);
    s.SetString(kIsLevelFinishedKey, "True");
    s.SetString("0", "bought FlowerZone_1");
    s.SetInt(kActionNumberKey, 1);
    // The old island's count for a zone of the same name. If it survived the wipe, the new zone
    // would start with 3 pieces instead of 20.
    s.SetInt("FlowerZone_1", 3);
    // A key the save system does not own, to show that the wipe clears the whole store and not
    // just a list of known names.
    s.SetString("kit_consent", "yes");
    int raised = 0;
    Subscription balances = SaveLoadSystem::UpdateHoneyAndKeys.Subscribe([&](int32_t, int32_t) { ++raised; });
    // Only the level is set in memory. Honey and keys are not, so the 900 expected below has to
    // come from the store.
    UserData::Level = 2;
    farm.LoadSaved();
    farm.game.Step();

    // Unlike a normal start, the wipe does not raise the balances event.
    EXPECT_EQ(raised, 0);
    EXPECT_EQ(farm.Summary(), "FlowerZone_1:buyable FlowerZone_2:locked | | H1 N1") << "nothing replayed";
    EXPECT_EQ(farm.Zone("FlowerZone_1")->FlowerPiecesNumber(), 20) << "the zone starts full";
    // Never set in this test, so the wipe itself must write it.
    EXPECT_EQ(s.GetInt(kSavedKey), 1);
    EXPECT_EQ(s.GetInt(kLevelKey), 2);
    EXPECT_EQ(s.GetInt(kHoneyKey), 900);
    EXPECT_EQ(s.GetInt(kKeysKey), 6);
    EXPECT_EQ(s.GetInt(kSessionsKey), 4);
    EXPECT_FLOAT_EQ(s.GetFloat(kConnectionKoeffKey), 1.25f);
    for (const char* gone :
         {kNeedLoadKey, kIsLevelFinishedKey, kActionNumberKey, "0", "FlowerZone_1", "kit_consent"})
        EXPECT_FALSE(s.HasKey(gone)) << gone;
    EXPECT_EQ(UserData::Honey, 900) << "a program stopped before this frame had only the stored balances";

    // The next entry is the first of the new island's log.
    farm.game.Find("FlowerZone_1")
        ->transform()
        .Find("Cover/Buy")
        ->gameObject()
        .GetComponent<Button>()
        ->Click();
    // Numbering starts again at "0", so the new island's log cannot mix with the old one's.
    EXPECT_EQ(s.GetString("0"), "bought FlowerZone_1");
    EXPECT_EQ(s.GetInt(kActionNumberKey), 1);
    // 6 keys kept through the wipe, less 3 for the zone.
    EXPECT_EQ(s.GetInt(kKeysKey), 3);
}

// Play writes the log, every entry with both balances, and a restart from the save file puts
// the island back as it was: purchases, connections, an upgrade, a clearing.
TEST(SaveLog, PlayIsLoggedAndARestartFromTheFileRestoresIt) {
    TempDir dir;
    const std::string path = dir.Path("save.db");
    // Each call acts as a program start on the same save file. The callers keep each farm in its
    // own block, so one is destroyed before the next opens the file.
    auto openFarm = [&] {
        EngineOptions o = FarmTestData();
        o.store = OpenSqliteStore(path);
        return std::make_unique<SavedFarm>(std::move(o));
    };
    std::string before;
    {
        auto farm = openFarm();
        farm->LoadSaved();
        farm->game.Step();
        UserData::Keys = 10;
        farm->game.Find("FlowerZone_1")
            ->transform()
            .Find("Cover/Buy")
            ->gameObject()
            .GetComponent<Button>()
            ->Click();
        farm->game.StepSeconds(0.6);
        ScriptedDrag()
            .Press(farm->At("H"))
            .MoveTo(farm->At("H"))
            .MoveTo(farm->At("FlowerZone_1"))
            .Hold(2)
            .Release()
            .Run(farm->game.engine());
        // Stops the test here if the drag failed, because the log indices checked below count on
        // this entry being number 1.
        ASSERT_EQ(farm->graph->Connections().size(), 1u) << "the drag was bought";
        // False marks an upgrade made in play, so it is logged; a replayed one is not.
        farm->Hive("N")->UpgradeBeehive(false);
        KeyValueStore& s = farm->store();
        EXPECT_EQ(s.GetString("0"), "bought FlowerZone_1");
        EXPECT_EQ(s.GetString("1"), "connection H-FlowerZone_1");
        EXPECT_EQ(s.GetString("2"), "upgraded N");
        EXPECT_EQ(s.GetInt(kActionNumberKey), 3);
        EXPECT_EQ(s.GetInt(kKeysKey), 9) << "10 - 3 for the zone + 2 for the upgrade";
        EXPECT_EQ(s.GetInt(kHoneyKey), UserData::Honey);
        farm->game.StepSeconds(5);  // the bees farm: honey goes up without a log entry
        // Taken after the farming and compared with the reloaded island, so it has to be the last
        // state before the farm is destroyed.
        before = farm->Summary();
        EXPECT_EQ(s.GetInt(kHoneyKey), UserData::Honey) << "honey is stored every frame it changes";
        EXPECT_EQ(s.GetInt(kActionNumberKey), 3);
    }
    // Copied out now because opening the next farm resets UserData.
    const int32_t honey = UserData::Honey, keys = UserData::Keys;
    {
        auto farm = openFarm();  // UserData is back at a first run's values
        // The first-run value before loading. It shows that the balances compared after the step
        // were read from the file and not left over in memory.
        EXPECT_EQ(UserData::Honey, 175);
        farm->LoadSaved();
        farm->game.Step();
        EXPECT_EQ(farm->Summary(), before);
        EXPECT_EQ(UserData::Honey, honey);
        EXPECT_EQ(UserData::Keys, keys);
        // Clear the zone, then restart once more.
        FlowerBox* zone = farm->Zone("FlowerZone_1");
        while (!zone->IsMined()) zone->PickResource();
        // A frame after the last pick, before the log and the summary are read.
        farm->game.Step();
        // The replay read entries 0 to 2 without writing, so the clearing becomes the fourth
        // entry, under index 3.
        EXPECT_EQ(farm->store().GetString("3"), "destroyed FlowerZone_1");
        before = farm->Summary();
    }
    auto farm = openFarm();
    farm->LoadSaved();
    farm->game.Step();
    EXPECT_EQ(farm->Summary(), before);
    // Two equal summaries could both have missed the clearing, so this makes sure it is really in
    // them.
    EXPECT_NE(before.find("FlowerZone_1:cleared"), std::string::npos) << before;
}

TEST(SaveLog, HoneyFromDeliveriesStopsAtTheIntegerLimit) {
    TestGame game;
    ASSERT_TRUE(game.LoadJson(R"({"objects": [{"name": "Piece", "components": [
        {"type": "ResourceItem", "_resourceType": "Honey", "_value": 10}]}]})"));
    ResourceItem* piece = game.Get<ResourceItem>("Piece");
    // Four below the limit of 2147483647, so a delivery of 10 would pass it by 6; the sum must
    // stop at the limit rather than wrap to a negative balance.
    UserData::Honey = std::numeric_limits<int32_t>::max() - 4;
    piece->Deliver();
    EXPECT_EQ(UserData::Honey, std::numeric_limits<int32_t>::max());
    // A second delivery starts exactly at the limit and must leave it unchanged.
    piece->Deliver();
    EXPECT_EQ(UserData::Honey, std::numeric_limits<int32_t>::max());
}

}  // namespace
}  // namespace hive
