#pragma once
// SaveLoadSystem: the island's save. Every purchase goes into the store as one line of an
// action log ("connection Beehive_1-FlowerZone_1", "bought FlowerZone_2", "destroyed
// FlowerZone_2", "upgraded Beehive_4") under its index ("0", "1", ...), with "actionNumber" and
// both balances; the next start replays the log in order against the freshly loaded island.
// It also keeps "Honey" and "Keys" up to date at the end of every frame in which either changed,
// so that honey the bees bring between two purchases is not lost with a quit or a crash.
//
// Its first frame either wipes the store (the island has just changed: "NeedLoad") or restores
// the balances and replays the log. It runs after every flower zone has taken its own first
// frame (kExecutionOrder), because a replayed purchase or clearing must find the zone with its
// count restored and shown closed or bought as the scene has it: a zone that set itself up after
// the replay would close again over the flowers the replay just opened.
//
// The restart button asks first: the first tap shows "tap again to restart" for three seconds,
// and only a second tap within them wipes the island and loads it again. The balances, the level,
// the session count and the price factor are written back after every wipe, so neither a restart
// nor a new island sends the player back to 175 honey or to the first island.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "map/vertex_pair.h"
#include "platform/engine.h"
#include "platform/ui/button.h"

namespace hive {

class IslandGraph;

class SaveLoadSystem : public Component {
    HIVE_COMPONENT(SaveLoadSystem)
  public:
    // After the flower zones (-1000), before everything else that takes a first frame.
    static constexpr int kExecutionOrder = -900;
    // How long the restart button waits for its second tap.
    static constexpr float kReloadConfirmSeconds = 3.0f;

    enum class Actions : int32_t { Connection = 0, Bought = 1, Destroyed = 2, Upgrade = 3 };

    // The system of the current scene; the next scene's system replaces it.
    static inline SaveLoadSystem* Instance = nullptr;

    // One per replayed entry; every zone or hive compares the name with its own.
    static inline Event<const std::string&> LoadedBoughtZone;
    static inline Event<const std::string&> LoadedDestroyedZone;
    static inline Event<const std::string&> LoadedUpgradeBeehive;
    // A normal start, after both balances are restored and before the replay.
    static inline Event<int32_t, int32_t> UpdateHoneyAndKeys;

    // The index of the next entry: the number of entries written on this island.
    int32_t actionNumber = 0;

    void Reflect(FieldVisitor& v) override;
    void OnCreate() override;
    void OnDestroy() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;

    // Each appends one entry, then stores "actionNumber", "Honey" and "Keys".
    void SaveConnection(const VertexPair& pairOfVertex);
    void SaveBoughtZone(const std::string& name);
    void SaveDestroyedZone(const std::string& name);
    void SaveUpgradeBeehive(const std::string& name);
    // Empties the whole store. A developer's command; nothing in the game calls it.
    void ClearSaveData();

    // The verb before the first space and every other non-space character after it; nothing
    // for a verb that is none of the four.
    static std::optional<std::pair<Actions, std::string>> ParseAction(std::string_view action);
    // A connection's argument: the first name before the first "-", the second every other
    // character after it but "-".
    static std::pair<std::string, std::string> SplitConnection(std::string_view pairVertexes);

    // The restart button: the first tap asks, a second one within kReloadConfirmSeconds restarts.
    void OnReloadPressed();
    bool IsAskingToReload() const { return _reloadAskedAt >= 0; }

  private:
    void Reload();
    void LoadGame();
    void LoadConnection(const std::string& pairVertexes);
    void LoadBoughtZone(const std::string& zoneName);
    void LoadDestroyedZone(const std::string& zoneName);
    void LoadUpgradeBeehive(const std::string& beehiveName);
    void Append(const char* verb, const std::string& argument);
    void SaveMainData();
    // Deletes everything, then writes back what outlives an island: the balances, the level,
    // the session count and the price factor.
    void WipeKeepingProgress(bool keepSavedFlag);
    void ShowReloadHint(bool shown);

    Ref<Button> _reloadButton;
    Ref<IslandGraph> _islandGraph;
    Ref<GameObject> _reloadHint;

    // The balances as the store last got them.
    int32_t _storedHoney = 0;
    int32_t _storedKeys = 0;
    bool _balancesKnown = false;
    bool _wipeWhenUnloaded = false;
    double _reloadAskedAt = -1;  // unscaled time of the first tap; -1 when not asking
    Subscription _reloadClicked;
    Subscription _connectionBought;
};

}  // namespace hive
