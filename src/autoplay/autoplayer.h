#pragma once
// Autoplayer: a tireless, plain-minded player who plays the island in the active scene with
// nothing but what a person has: a finger dragged from hive to node, taps on zone covers, on
// hives, on the upgrade popup's button and on the next-island button, and the numbers the
// screen shows. It buys a zone as soon as its keys allow, connects every bought zone from the
// nearest hive whose drag can be built, upgrades the cheapest hive when keys are short (and,
// once every hive has a bee, whenever it can pay), gives bee-less hives a bee with a
// connection, and once "FlowerZone_14" is cleared waits for the honey the next island asks for
// and taps the button.
//
// It owns no frame loop: the run calls BeforeFrame before every engine frame, in a window
// with the real clock as well as headless on the fixed step, and the autoplayer queues that
// frame's touches. Everything it decides follows from the engine's state, so a run is the same
// for the same seed and save.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "autoplay/scripted_drag.h"
#include "platform/engine.h"

namespace hive {

class Beehive;
class FlowerBox;
class IslandGraph;
class Vertex;

struct LevelReport {
    int32_t level = 0;
    int buildIndex = -1;
    std::string island;           // the scene's name
    double seconds = 0;           // game time from the level's start to moving on
    double finishedSeconds = -1;  // to the clearing of "FlowerZone_14" (-1: not reached)
    int32_t honey = 0;            // balances when the player moved on
    int32_t keys = 0;
    int32_t dearestPrice = 0;  // the dearest honey purchase of the level
    std::string dearestWhat;   // "connection" or "upgrade"
    int zonesBought = 0;
    int connections = 0;
    int upgrades = 0;
    bool stuck = false;  // the level ran out of its time bound
};

class Autoplayer {
  public:
    struct Options {
        int levels = 1;  // levels to play; 0: no end
        // A level not done after this much game time counts as stuck and ends the play.
        double levelLimitSeconds = 24 * 3600.0;
        int fingerId = 9;  // clear of the mouse's finger in a window
    };
    Autoplayer(Engine& engine, Options options);

    // Queues this frame's touches; call before every engine frame.
    void BeforeFrame();

    // The levels are played (or one got stuck); the player only watches from now on.
    bool done() const { return _done; }
    const std::vector<LevelReport>& reports() const { return _reports; }
    // Called once per level played, as soon as it is known.
    std::function<void(const LevelReport&)> onLevel;

  private:
    // One step of the plan: called once per frame until it says it is done.
    using Step = std::function<bool()>;

    void StartLevel();
    void EndLevel(bool stuck);
    void Decide();
    bool LevelFinished() const;
    int32_t NextIslandCost() const;

    // What the player sees. The nodes come from the island's graph, whatever their names.
    IslandGraph* Graph() const;
    std::vector<FlowerBox*> Zones() const;
    std::vector<Beehive*> Hives() const;
    bool Linked(const Vertex* v) const;
    int CoverPrice(FlowerBox* zone) const;
    GameObject* Find(const std::string& name) const;
    bool SpotOn(GameObject& object, Vec2& px) const;

    // Moves.
    bool BuyAZone();
    bool ConnectAnIdleZone();
    // A first-time player does what the tutorial's hint screen asks while one shows.
    bool FollowTheTutorial();
    bool UpgradeOrAddABee();
    void PlanDrag(Vertex* from, Vertex* to, std::function<void(bool paid)> then);
    void PlanConnectFromNearest(Vertex* to, int tries);
    void PlanUpgrade(Beehive* hive);
    void PlanMoveOn();
    void LookAt(const Vec3& world);

    // Steps.
    void Wait(double seconds);
    // The script is made when the step begins, from what the screen shows then.
    void Touch(std::function<ScriptedDrag()> make);
    void Do(std::function<void()> fn);

    Engine& _engine;
    Options _options;
    std::deque<Step> _steps;
    std::vector<LevelReport> _reports;
    LevelReport _current;
    double _levelStart = 0;
    bool _started = false;
    bool _done = false;
    bool _movingOn = false;

    // The island's nodes, taken from its graph once per island: the hives it starts with in the
    // graph's order, and its flower zones in the order of their numbers (a cleared zone's hive
    // comes after the island's own).
    mutable Ref<IslandGraph> _graph;
    mutable std::vector<Ref<Vertex>> _hiveNodes;
    mutable std::vector<Ref<Vertex>> _zoneNodes;
};

}  // namespace hive
