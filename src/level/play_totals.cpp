#include "level/play_totals.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "progress/store_keys.h"

namespace hive {

HIVE_REGISTER_COMPONENT(PlayTotals);

void PlayTotals::OnCreate() {
    const KeyValueStore& store = Engine::Current().store();
    // A damaged value (negative, NaN) starts the count afresh rather than show nonsense.
    const double seconds = store.GetFloat(kPlayTimeKey);
    _playedSeconds = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
    _storedSeconds = _playedSeconds;
    const int32_t honey = store.GetInt(kHoneyEarnedKey);
    _honeyEarned = honey > 0 ? honey : 0;
}

void PlayTotals::OnEnable() {
    _earned = ResourceItem::ResourceEarned.Subscribe(
        [this](ResourceType type, int32_t value) { OnResourceEarned(type, value); });
}

void PlayTotals::OnDisable() {
    _earned.Reset();
}

void PlayTotals::Update() {
    _playedSeconds += Engine::Current().time().deltaTime();
    if (_playedSeconds - _storedSeconds < 1.0) return;
    _storedSeconds = _playedSeconds;
    Engine::Current().store().SetFloat(kPlayTimeKey, static_cast<float>(_playedSeconds));
}

void PlayTotals::OnResourceEarned(ResourceType, int32_t value) {
    if (value <= 0) return;
    // The store holds 32 bits; a total that reached them stays there.
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    _honeyEarned = std::min<int64_t>(kMax, _honeyEarned + value);
    Engine::Current().store().SetInt(kHoneyEarnedKey, static_cast<int32_t>(_honeyEarned));
}

}  // namespace hive
