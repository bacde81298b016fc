#pragma once
// The in-memory store: the whole store for tests, and the cache in front of the
// SQLite file. It also remembers which keys changed since the last commit.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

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
    bool ListEntries(std::vector<StoreEntry>& out) const override;

    const std::map<std::string, Value>& values() const { return _values; }
    // Changes since the last commit: keys set (with their value now) or deleted.
    const std::set<std::string>& changedKeys() const { return _changed; }
    bool allDeleted() const { return _allDeleted; }
    void ClearChanges() {
        RecycleChanges();
        _allDeleted = false;
    }
    // Loads a value without marking it changed (reading a file at start).
    void Preload(const std::string& key, Value value) { _values[key] = std::move(value); }

  private:
    // A key written again takes its value in place, and a string value keeps its buffer: the
    // counters the game writes every frame cost no allocation.
    template <class T>
    void Set(const std::string& key, const T& v) {
        auto it = _values.find(key);
        if (it != _values.end()) {
            it->second = v;
        } else {
            _values.emplace(key, Value(v));
        }
        MarkChanged(key);
    }
    // The change set reuses the nodes of the frames before: the same keys change frame after
    // frame, so a steady frame allocates nothing for them.
    void MarkChanged(const std::string& key) {
        auto at = _changed.lower_bound(key);
        if (at != _changed.end() && *at == key) return;
        if (_spareNodes.empty()) {
            // More keys changed than ever before in one commit: the set grows by as many nodes
            // again as it holds, so a game that writes a few more keys now and then stops
            // allocating after a handful of such frames instead of one per new record.
            const size_t extra = std::max<size_t>(4, _changed.size());
            std::set<std::string> grown;
            for (size_t i = 0; i < extra; ++i) grown.insert(std::to_string(i));
            _spareNodes.reserve(_spareNodes.capacity() + extra + _changed.size());
            while (!grown.empty()) _spareNodes.push_back(grown.extract(grown.begin()));
            _changed.emplace_hint(at, key);
            return;
        }
        auto node = std::move(_spareNodes.back());
        _spareNodes.pop_back();
        node.value() = key;
        _changed.insert(at, std::move(node));
    }
    void RecycleChanges() {
        _spareNodes.reserve(_spareNodes.size() + _changed.size());
        while (!_changed.empty()) _spareNodes.push_back(_changed.extract(_changed.begin()));
    }
    std::map<std::string, Value> _values;
    std::set<std::string> _changed;
    std::vector<std::set<std::string>::node_type> _spareNodes;
    bool _allDeleted = false;
};

}  // namespace hive
