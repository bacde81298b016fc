#include "level/analytics_events.h"

#include <cstdint>

#include "level/halvex_manager.h"
#include "level/island_switcher.h"
#include "platform/log.h"
#include "progress/store_keys.h"
#include "progress/user_data.h"

namespace hive {

HIVE_REGISTER_COMPONENT(AnalyticsEvents);

void AnalyticsEvents::OnCreate() {
    _levelEnded = IslandSwitcher::LevelEnded.Subscribe([this] { OnLevelEnded(); });
    _levelCleared = IslandSwitcher::LevelCleared.Subscribe([this] { OnLevelCleared(); });
}

void AnalyticsEvents::OnDestroy() {
    _levelEnded.Reset();
    _levelCleared.Reset();
}

void AnalyticsEvents::Start() {
    KeyValueStore& store = Engine::Current().store();
    // Without a stored key the count in memory is kept and raised.
    if (store.HasKey(kSessionsKey)) UserData::Sessions = store.GetInt(kSessionsKey);
    // A count at the top of the integers stays there rather than turning negative.
    if (UserData::Sessions < INT32_MAX) UserData::Sessions += 1;
    store.SetInt(kSessionsKey, UserData::Sessions);
    SendAnalyticsLevelStart();
}

void AnalyticsEvents::SendAnalyticsLevelStart() {
    Log::Debug("Level start");
    Engine::Current().Service<HalvexManager>().OnGameStarted(UserData::Level);
}

void AnalyticsEvents::SendAnalyticsLevelEnd() {
    Engine::Current().Service<HalvexManager>().OnGameFinished(true, 0.0f);
}

void AnalyticsEvents::OnLevelCleared() {
    Engine::Current().Service<HalvexManager>().OnLevelCleared();
}

void AnalyticsEvents::OnLevelEnded() {
    SendAnalyticsLevelEnd();
}

}  // namespace hive
