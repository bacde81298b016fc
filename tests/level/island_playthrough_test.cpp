// Each island played to its end in the engine by a plain-minded player who uses only what a
// person has: fingers dragged between nodes, taps on covers, hives and the popup's button, and
// the numbers the screen shows. It proves the island can be finished as laid out (every zone
// reachable by a drag that can be built, keys enough, "FlowerZone_14" last) and measures how long
// that takes in game time, the figure docs/balance.md is about.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "bees/beehive.h"
#include "flowers/flower_box.h"
#include "map/island_graph.h"
#include "map/vertex.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "progress/user_data.h"
#include "support/scripted_drag.h"
#include "support/test_game.h"

namespace hive {
namespace {

class Player {
public:
    explicit Player(TestGame& game) : _game(game), _graph(game.Get<IslandGraph>("Graph")) {}

    double seconds() const { return _game.time().unscaledTime(); }
    void Report() const {
        int bees = 0, hives = 0, bought = 0, open = 0, levels = 0;
        for (Beehive* h : Hives()) { bees += static_cast<int>(h->bees().size()); ++hives; levels += h->GetCurrentLevel(); }
        std::string zs;
        for (FlowerBox* z : Zones()) {
            if (z->IsBought()) { ++bought; zs += " " + z->name() + (Linked(z->GetComponent<Vertex>()) ? "*" : "") + ":" + std::to_string(z->FlowerPiecesNumber()); }
            else if (z->IsOpened()) { ++open; zs += " " + z->name() + "($" + std::to_string(CoverPrice(z)) + ")"; }
        }
        std::printf("  %5.0f s honey %d keys %d hives %d (levels %d) bees %d |%s\n", seconds(), UserData::Honey, UserData::Keys, hives, levels, bees, zs.c_str());
    }
    int upgrades = 0, connections = 0, zonesBought = 0;

    // One decision, then the frames it takes.
    void Act() {
        if (BuyAZone() || ConnectAnIdleZone() || UpgradeOrAddABee()) return;
        if (_game.Find("FlowerZone_14")->GetComponent<FlowerBox>() == nullptr) return;
        _game.StepSeconds(2.0);  // nothing to do: watch the bees for a moment
    }

private:
    std::vector<FlowerBox*> Zones() const {
        std::vector<FlowerBox*> out;
        for (int n = 1; GameObject* g = _game.Find("FlowerZone_" + std::to_string(n)); ++n)
            if (FlowerBox* box = g->GetComponent<FlowerBox>(); box && !box->IsMined()) out.push_back(box);
        return out;
    }
    std::vector<Beehive*> Hives() const {
        std::vector<Beehive*> out;
        for (const Ref<Vertex>& v : AllNodes())
            if (Beehive* hive = v->GetComponent<Beehive>();
                hive && v->IsSelectable() && v->gameObject().activeInHierarchy() && !v->GetComponent<FlowerBox>())
                out.push_back(hive);
        return out;
    }
    std::vector<Ref<Vertex>> AllNodes() const {
        std::vector<Ref<Vertex>> out;
        for (int n = 1; GameObject* g = _game.Find("Beehive_" + std::to_string(n)); ++n) out.emplace_back(g->GetComponent<Vertex>());
        for (int n = 1; GameObject* g = _game.Find("FlowerZone_" + std::to_string(n)); ++n)
            out.emplace_back(g->GetComponent<Vertex>());
        return out;
    }
    // The price on a closed zone's cover.
    static int CoverPrice(FlowerBox* zone) {
        Text* cost = zone->transform().Find("Canvas/Cover/Cost")->gameObject().GetComponent<Text>();
        return std::atoi(cost->text().c_str());
    }
    bool Linked(const Vertex* v) const {
        for (const Ref<Vertex>& l : _graph->LinkedVertexes())
            if (l.get() == v) return true;
        return false;
    }

    bool BuyAZone() {
        for (FlowerBox* zone : Zones())
            if (zone->IsOpened() && !zone->IsBought() && UserData::Keys >= CoverPrice(zone)) {
                zone->transform().Find("Canvas/Cover")->gameObject().GetComponent<Button>()->Click();
                _game.StepSeconds(1.0);
                ++zonesBought;
                return true;
            }
        return false;
    }

    // Drags from the hive to the node; true when the connection was paid for.
    bool Drag(Vertex* from, Vertex* to) {
        const int32_t before = UserData::Honey;
        const Vec3 a = from->transform().position(), b = to->transform().position();
        ScriptedDrag().Press(a).MoveTo(a).MoveTo(b).Hold(2).Release().Run(_game.engine());
        _game.StepSeconds(1.0);
        if (UserData::Honey < before) {
            ++connections;
            return true;
        }
        return false;
    }

    // Hives nearest to the node first; a drag that cannot be built (split at a node still
    // hidden, or too dear) is tried from the next one.
    bool ConnectFromNearest(Vertex* to, const std::vector<Beehive*>& hives, int tries) {
        std::vector<Beehive*> order = hives;
        const Vec3 p = to->transform().position();
        std::sort(order.begin(), order.end(), [&](Beehive* x, Beehive* y) {
            return glm::distance(x->transform().position(), p) < glm::distance(y->transform().position(), p);
        });
        for (Beehive* hive : order) {
            if (tries-- == 0) break;
            if (hive->GetVertex() == to) continue;
            if (Drag(hive->GetVertex(), to)) return true;
        }
        return false;
    }

    // Frames pass during a drag and a zone may be cleared meanwhile, so each decision looks at
    // the island afresh and makes one move.
    bool ConnectAnIdleZone() {
        for (FlowerBox* zone : Zones()) {
            Vertex* v = zone->GetComponent<Vertex>();
            if (zone->IsBought() && !Linked(v)) return ConnectFromNearest(v, Hives(), 4);
        }
        return false;
    }

    bool UpgradeOrAddABee() {
        // The keys the next zone asks for (a locked zone's price is on its cover too, under the
        // lock, and prices only grow further out).
        int need = 1 << 30;
        for (FlowerBox* zone : Zones())
            if (!zone->IsBought()) need = std::min(need, CoverPrice(zone));
        std::vector<Beehive*> hives = Hives();
        Beehive* cheapest = nullptr;
        for (Beehive* h : hives)
            if (h->GetCurrentLevel() < 3 && (!cheapest || h->GetCurrentCost() < cheapest->GetCurrentCost())) cheapest = h;
        auto upgrade = [&](Beehive* hive) {
            hive->EnableUpgradeMenu();
            _game.Step(2);
            _game.Find("UpgradePopup")->transform().Find("Panel/Accept")->gameObject().GetComponent<Button>()->Click();
            _game.StepSeconds(1.0);
            ++upgrades;
            return true;
        };
        const bool keysShort = UserData::Keys < need;
        if (keysShort && cheapest && cheapest->GetCurrentCost() <= UserData::Honey) return upgrade(cheapest);
        // Saving up for an upgrade: a bee only when it is cheap next to it.
        const int32_t reserve = keysShort && cheapest ? cheapest->GetCurrentCost() : 0;
        if (UserData::Honey < reserve + 60) return false;
        std::vector<Beehive*> beeless;
        for (Beehive* h : hives)
            if (h->bees().empty()) beeless.push_back(h);
        for (FlowerBox* zone : Zones())
            if (zone->IsBought() && Linked(zone->GetComponent<Vertex>()) && !beeless.empty()) {
                // The bee-less hive nearest to a zone being farmed.
                const Vec3 p = zone->transform().position();
                Beehive* best = *std::min_element(beeless.begin(), beeless.end(), [&](Beehive* x, Beehive* y) {
                    return glm::distance(x->transform().position(), p) < glm::distance(y->transform().position(), p);
                });
                return Drag(best->GetVertex(), zone->GetComponent<Vertex>());
            }
        // Keys enough and every hive busy: better bees, then.
        if (!keysShort && cheapest && cheapest->GetCurrentCost() <= UserData::Honey) return upgrade(cheapest);
        return false;
    }

    TestGame& _game;
    IslandGraph* _graph;
};

// Plays the island in the active scene to its end; false when the time runs out first.
bool PlayToTheEnd(TestGame& game, int island, double limitSeconds) {
    game.StepSeconds(1.5);
    Player player(game);
    GameObject* last = game.Find("FlowerZone_14");
    EXPECT_NE(last, nullptr);
    if (!last) return false;
    const double start = player.seconds();
    auto finished = [&] { return !last->GetComponent<FlowerBox>() || last->GetComponent<FlowerBox>()->IsMined(); };
    double nextReport = start + 120;
    while (!finished() && player.seconds() - start < limitSeconds) {
        player.Act();
        if (std::getenv("HIVE_PLAY_LOG") && player.seconds() > nextReport) {
            nextReport += 120;
            player.Report();
        }
    }
    const double minutes = (player.seconds() - start) / 60;
    if (!finished()) {
        ADD_FAILURE() << "island " << island << " not finished after " << minutes << " minutes";
        return false;
    }
    // The next island asks for honey held (not spent): the bees go on bringing it.
    const std::string costText = game.Find("NextIsland")->transform().Find("Cost")->gameObject().GetComponent<Text>()->text();
    const int32_t nextIslandCost = std::atoi(costText.c_str() + costText.find_first_of("0123456789"));
    while (UserData::Honey < nextIslandCost && player.seconds() - start < limitSeconds) game.StepSeconds(2.0);
    EXPECT_GE(UserData::Honey, nextIslandCost) << "island " << island << ": not enough honey to move on";
    const double movedOn = (player.seconds() - start) / 60;
    // Every other zone was cleared before the last one could be bought.
    for (int n = 1; GameObject* g = game.Find("FlowerZone_" + std::to_string(n)); ++n)
        if (g != last) EXPECT_EQ(g->GetComponent<FlowerBox>(), nullptr) << g->name() << " still stands";
    ::testing::Test::RecordProperty("island" + std::to_string(island) + "Minutes", std::to_string(minutes));
    std::printf("island %d finished in %.1f minutes, moved on after %.1f: %d zones bought, %d connections, "
                "%d upgrades; honey %d, keys %d\n",
                island, minutes, movedOn, player.zonesBought, player.connections, player.upgrades, UserData::Honey,
                UserData::Keys);
    return true;
}

// The three islands in a row, as a first-time player meets them: honey, keys and the price
// factor carry over, and each new island starts with its zones full.
TEST(IslandPlaythrough, AFirstTimePlayerFinishesTheThreeIslands) {
    TestGame game;
    for (int index = 0; index < 3; ++index) {
        ASSERT_TRUE(game.LoadBuildIndex(index));
        ASSERT_TRUE(PlayToTheEnd(game, index + 1, 40 * 60));
        // What moving on does to the save: it is wiped, but the price factor lives on in memory.
        const float factor = game.store().GetFloat("ConnectionKoeff");
        game.store().DeleteAll();
        game.store().SetFloat("ConnectionKoeff", factor);
    }
}

}  // namespace
}  // namespace hive
