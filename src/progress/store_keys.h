#pragma once

#include <array>
#include <string>
#include <string_view>

namespace hive {

// Every fixed key the game keeps in the persistent store. The publisher kit shares the store,
// so these names are part of the save format: a build must read what an earlier build wrote.
inline constexpr const char* kLevelKey = "Level";
inline constexpr const char* kSessionsKey = "Sessions";
inline constexpr const char* kHoneyKey = "Honey";
inline constexpr const char* kKeysKey = "Keys";
inline constexpr const char* kActionNumberKey = "actionNumber";
inline constexpr const char* kConnectionKoeffKey = "ConnectionKoeff";
inline constexpr const char* kSavedKey = "Saved";
inline constexpr const char* kNeedLoadKey = "NeedLoad";
inline constexpr const char* kIsLevelFinishedKey = "IsLevelFinished";
// The totals the closing screen of the islands tells; kept, like the balances, when an island's
// save is wiped.
inline constexpr const char* kPlayTimeKey = "PlayTime";
inline constexpr const char* kHoneyEarnedKey = "HoneyEarned";

inline constexpr std::array<const char*, 11> kFixedStoreKeys = {
    kLevelKey, kSessionsKey, kHoneyKey,           kKeysKey,     kActionNumberKey, kConnectionKoeffKey,
    kSavedKey, kNeedLoadKey, kIsLevelFinishedKey, kPlayTimeKey, kHoneyEarnedKey,
};

// Two families of keys are not fixed: action-log entries under their decimal index, and flower
// zone counters under the zone's object name. A zone named like either would overwrite the other.

// The key of action-log entry `index`: plain decimal without leading zeros ("0", "1", ... "12").
inline std::string ActionLogKey(int index) {
    return std::to_string(index);
}

// True for a non-empty run of ASCII digits. Leading zeros count too: "007" is no log key, but a
// zone with such a name would still look like one to anyone reading the store.
inline bool IsPureDecimal(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

inline bool IsFixedStoreKey(std::string_view text) {
    for (const char* key : kFixedStoreKeys) {
        if (text == key) return true;
    }
    return false;
}

// A scene object name that cannot double as a zone counter key.
inline bool CollidesWithStoreKey(std::string_view name) {
    return IsFixedStoreKey(name) || IsPureDecimal(name);
}

}  // namespace hive
