#pragma once
// The in-memory store: the whole store for tests, and the cache in front of the
// SQLite file. It also remembers which keys changed since the last commit.
#include <map>
#include <set>
#include <string>
#include <variant>

#include "platform/store/key_value_store.h"

namespace hive {

class MemoryStore : public KeyValueStore {
public:
    using Value = std::variant<int32_t, float, std::string>;

    bool HasKey(const std::string& key) const override { return _values.count(key) != 0; }
    int32_t GetInt(const std::string& key) const override;
    float GetFloat(const std::string& key) const override;
    std::string GetString(const std::string& key) const override;
    void SetInt(const std::string& key, int32_t value) override { Set(key, value); }
    void SetFloat(const std::string& key, float value) override { Set(key, value); }
    void SetString(const std::string& key, const std::string& value) override { Set(key, value); }
    void DeleteKey(const std::string& key) override;
    void DeleteAll() override;
    void Commit() override { ClearChanges(); }
    bool InMemoryOnly() const override { return true; }

    const std::map<std::string, Value>& values() const { return _values; }
    // Changes since the last commit: keys set (with their value now) or deleted.
    const std::set<std::string>& changedKeys() const { return _changed; }
    bool allDeleted() const { return _allDeleted; }
    void ClearChanges() {
        _changed.clear();
        _allDeleted = false;
    }
    // Loads a value without marking it changed (reading a file at start).
    void Preload(const std::string& key, Value value) { _values[key] = std::move(value); }

private:
    void Set(const std::string& key, Value v) {
        _values[key] = std::move(v);
        _changed.insert(key);
    }
    std::map<std::string, Value> _values;
    std::set<std::string> _changed;
    bool _allDeleted = false;
};

}  // namespace hive
