#include "progress/save_load_system.h"

#include "map/island_graph.h"
#include "map/vertex.h"
#include "platform/tween/tween.h"
#include "progress/store_keys.h"
#include "progress/user_data.h"

namespace hive {

HIVE_REGISTER_COMPONENT(SaveLoadSystem);

namespace {
KeyValueStore& Store() {
    return Engine::Current().store();
}

// The part of a text before the first `separator`, and every other character after it that is
// not `separator`: "a-b-c" splits into "a" and "bc", "a  b" (spaces) into "a" and "b".
std::pair<std::string, std::string> SplitAtFirst(std::string_view text, char separator) {
    std::pair<std::string, std::string> out;
    bool first = true;
    for (char c : text) {
        if (c == separator) {
            first = false;
            continue;
        }
        (first ? out.first : out.second) += c;
    }
    return out;
}
}  // namespace

void SaveLoadSystem::Reflect(FieldVisitor& v) {
    v("_reloadButton", _reloadButton);
    v("_islandGraph", _islandGraph);
    v("_reloadHint", _reloadHint);
}

void SaveLoadSystem::OnCreate() {
    Instance = this;
    // The graph says when a bought connection is accepted, first of all its effects.
    _connectionBought = IslandGraph::ConnectionBought.Subscribe([this](const VertexPair& pair) {
        if (Instance == this) SaveConnection(pair);
    });
    if (Button* button = _reloadButton.get())
        _reloadClicked = button->onClick.Subscribe([this] { OnReloadPressed(); });
    ShowReloadHint(false);
}

void SaveLoadSystem::OnDestroy() {
    _reloadClicked.Reset();
    _connectionBought.Reset();
    if (_wipeWhenUnloaded) WipeKeepingProgress(false);
    // Calls that come after the scene is gone (a test's next scene without a save) find none,
    // rather than a system that no longer exists.
    if (Instance == this) Instance = nullptr;
}

// ---------------------------------------------------------------- the log

void SaveLoadSystem::Append(const char* verb, const std::string& argument) {
    Store().SetString(ActionLogKey(actionNumber), std::string(verb) + " " + argument);
    ++actionNumber;
    SaveMainData();
}

void SaveLoadSystem::SaveMainData() {
    KeyValueStore& store = Store();
    store.SetInt(kActionNumberKey, actionNumber);
    store.SetInt(kHoneyKey, UserData::Honey);
    store.SetInt(kKeysKey, UserData::Keys);
    _storedHoney = UserData::Honey;
    _storedKeys = UserData::Keys;
    _balancesKnown = true;
}

void SaveLoadSystem::SaveConnection(const VertexPair& pairOfVertex) {
    const Vertex* first = pairOfVertex.first.get();
    const Vertex* second = pairOfVertex.second.get();
    Append("connection",
           (first ? first->name() : std::string()) + "-" + (second ? second->name() : std::string()));
}

void SaveLoadSystem::SaveBoughtZone(const std::string& name) {
    Append("bought", name);
}
void SaveLoadSystem::SaveDestroyedZone(const std::string& name) {
    Append("destroyed", name);
}
void SaveLoadSystem::SaveUpgradeBeehive(const std::string& name) {
    Append("upgraded", name);
}

void SaveLoadSystem::ClearSaveData() {
    Store().DeleteAll();
}

std::optional<std::pair<SaveLoadSystem::Actions, std::string>> SaveLoadSystem::ParseAction(
    std::string_view action) {
    auto [verb, argument] = SplitAtFirst(action, ' ');
    Actions kind;
    if (verb == "connection") {
        kind = Actions::Connection;
    } else if (verb == "bought") {
        kind = Actions::Bought;
    } else if (verb == "destroyed") {
        kind = Actions::Destroyed;
    } else if (verb == "upgraded") {
        kind = Actions::Upgrade;
    } else {
        return std::nullopt;
    }
    return std::make_pair(kind, std::move(argument));
}

std::pair<std::string, std::string> SaveLoadSystem::SplitConnection(std::string_view pairVertexes) {
    return SplitAtFirst(pairVertexes, '-');
}

// ---------------------------------------------------------------- start

void SaveLoadSystem::Start() {
    KeyValueStore& store = Store();
    if (store.GetInt(kNeedLoadKey) == 1) {
        // The next island has just been bought. The balances in the store are those the last
        // island ended with (they are written every frame, and once more when the island was
        // bought); they are the only ones a program stopped before this frame still has.
        if (store.HasKey(kHoneyKey)) UserData::Honey = store.GetInt(kHoneyKey);
        if (store.HasKey(kKeysKey)) UserData::Keys = store.GetInt(kKeysKey);
        store.DeleteKey(kNeedLoadKey);
        WipeKeepingProgress(true);
        return;
    }
    if (store.HasKey(kHoneyKey)) UserData::Honey = store.GetInt(kHoneyKey);
    if (store.HasKey(kKeysKey)) UserData::Keys = store.GetInt(kKeysKey);
    _storedHoney = UserData::Honey;
    _storedKeys = UserData::Keys;
    _balancesKnown = true;
    UpdateHoneyAndKeys.Raise(UserData::Honey, UserData::Keys);
    LoadGame();
}

void SaveLoadSystem::WipeKeepingProgress(bool keepSavedFlag) {
    KeyValueStore& store = Store();
    const bool hadSessions = store.HasKey(kSessionsKey);
    const int32_t sessions = hadSessions ? store.GetInt(kSessionsKey) : UserData::Sessions;
    const bool hadKoeff = store.HasKey(kConnectionKoeffKey);
    const float koeff = store.GetFloat(kConnectionKoeffKey);
    const bool hadPlayTime = store.HasKey(kPlayTimeKey);
    const float playTime = store.GetFloat(kPlayTimeKey);
    const bool hadHoneyEarned = store.HasKey(kHoneyEarnedKey);
    const int32_t honeyEarned = store.GetInt(kHoneyEarnedKey);
    store.DeleteAll();
    if (keepSavedFlag) store.SetInt(kSavedKey, 1);
    store.SetInt(kLevelKey, UserData::Level);
    store.SetInt(kHoneyKey, UserData::Honey);
    store.SetInt(kKeysKey, UserData::Keys);
    if (hadSessions || sessions > 0) store.SetInt(kSessionsKey, sessions);
    if (hadKoeff) store.SetFloat(kConnectionKoeffKey, koeff);
    if (hadPlayTime) store.SetFloat(kPlayTimeKey, playTime);
    if (hadHoneyEarned) store.SetInt(kHoneyEarnedKey, honeyEarned);
    _storedHoney = UserData::Honey;
    _storedKeys = UserData::Keys;
    _balancesKnown = true;
}

namespace {
// An island's log holds a few hundred entries; a damaged or hand-edited count (two billion) would
// hold the first frame for minutes looking for entries that are not there.
constexpr int32_t kMaxReplayedEntries = 100000;
}  // namespace

void SaveLoadSystem::LoadGame() {
    KeyValueStore& store = Store();
    if (!store.HasKey(kActionNumberKey)) return;
    actionNumber = store.GetInt(kActionNumberKey);
    // The count is read again before every entry: an entry's replay never writes the log, but
    // the bound is the field's, as it stands.
    for (int32_t i = 0; i < actionNumber && i < kMaxReplayedEntries; ++i) {
        const std::string entry = store.GetString(ActionLogKey(i));
        if (entry.empty()) continue;
        auto action = ParseAction(entry);
        if (!action) continue;
        switch (action->first) {
            case Actions::Connection:
                LoadConnection(action->second);
                break;
            case Actions::Bought:
                LoadBoughtZone(action->second);
                break;
            case Actions::Destroyed:
                LoadDestroyedZone(action->second);
                break;
            case Actions::Upgrade:
                LoadUpgradeBeehive(action->second);
                break;
        }
    }
}

void SaveLoadSystem::LoadConnection(const std::string& pairVertexes) {
    const auto [first, second] = SplitConnection(pairVertexes);
    if (IslandGraph* graph = _islandGraph.get()) graph->LoadConnection(first, second);
}

void SaveLoadSystem::LoadBoughtZone(const std::string& zoneName) {
    LoadedBoughtZone.Raise(zoneName);
}
void SaveLoadSystem::LoadDestroyedZone(const std::string& zoneName) {
    LoadedDestroyedZone.Raise(zoneName);
}
void SaveLoadSystem::LoadUpgradeBeehive(const std::string& beehiveName) {
    LoadedUpgradeBeehive.Raise(beehiveName);
}

// ---------------------------------------------------------------- every frame

void SaveLoadSystem::Update() {
    if (IsAskingToReload() &&
        Engine::Current().time().unscaledTime() - _reloadAskedAt >= kReloadConfirmSeconds) {
        _reloadAskedAt = -1;
        ShowReloadHint(false);
    }
}

void SaveLoadSystem::LateUpdate() {
    // Deliveries change honey without a log entry; the store commits right after this frame.
    if (!_balancesKnown || UserData::Honey != _storedHoney || UserData::Keys != _storedKeys) {
        KeyValueStore& store = Store();
        store.SetInt(kHoneyKey, UserData::Honey);
        store.SetInt(kKeysKey, UserData::Keys);
        _storedHoney = UserData::Honey;
        _storedKeys = UserData::Keys;
        _balancesKnown = true;
    }
}

// ---------------------------------------------------------------- restart

void SaveLoadSystem::OnReloadPressed() {
    // A tap that comes too late asks again, even when no frame has yet closed the question: the
    // taps come before the updates, and a slow frame would otherwise stretch the wait.
    const double now = Engine::Current().time().unscaledTime();
    if (IsAskingToReload() && now - _reloadAskedAt >= kReloadConfirmSeconds) _reloadAskedAt = -1;
    if (!IsAskingToReload()) {
        _reloadAskedAt = now;
        ShowReloadHint(true);
        return;
    }
    _reloadAskedAt = -1;
    ShowReloadHint(false);
    Reload();
}

void SaveLoadSystem::Reload() {
    // The island starts again from its scene, tutorial and all ("Saved" goes); what the player
    // has earned and how far they have come stays. The store is wiped as the island goes, at the
    // end of this frame: bees still picking and zones still clearing in it would otherwise write
    // counts and entries into the new island's save.
    Tween::KillAll();
    _wipeWhenUnloaded = true;
    Engine& engine = Engine::Current();
    engine.LoadScene(engine.activeSceneBuildIndex());
}

void SaveLoadSystem::ShowReloadHint(bool shown) {
    if (GameObject* hint = _reloadHint.get()) hint->SetActive(shown);
}

}  // namespace hive
