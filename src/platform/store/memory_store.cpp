#include "platform/store/memory_store.h"

namespace hive {

int32_t MemoryStore::GetInt(const std::string& key) const {
    auto it = _values.find(key);
    if (it == _values.end()) return 0;
    // No conversion: a key set to the float 2.5 reads as 0 here.
    const int32_t* v = std::get_if<int32_t>(&it->second);
    return v ? *v : 0;
}

float MemoryStore::GetFloat(const std::string& key) const {
    auto it = _values.find(key);
    if (it == _values.end()) return 0.0f;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : 0.0f;
}

std::string MemoryStore::GetString(const std::string& key) const {
    auto it = _values.find(key);
    if (it == _values.end()) return "";
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string();
}

bool MemoryStore::ListEntries(std::vector<StoreEntry>& out) const {
    out.clear();
    out.reserve(_values.size());
    for (const auto& [key, value] : _values) {
        StoreEntry e;
        e.key = key;
        if (const int32_t* i = std::get_if<int32_t>(&value)) {
            e.type = StoreEntry::Int;
            e.intValue = *i;
        } else if (const float* f = std::get_if<float>(&value)) {
            e.type = StoreEntry::Float;
            e.floatValue = *f;
        } else {
            e.type = StoreEntry::String;
            e.stringValue = std::get<std::string>(value);
        }
        out.push_back(std::move(e));
    }
    return true;
}

void MemoryStore::DeleteKey(const std::string& key) {
    _values.erase(key);
    // A marked key without a value tells SqliteStore's commit to delete its row.
    MarkChanged(key);
}

void MemoryStore::DeleteAll() {
    _values.clear();
    // Earlier marks are moot after a full wipe; keys set later are marked anew and written after
    // it.
    RecycleChanges();
    _allDeleted = true;
}

std::unique_ptr<KeyValueStore> MakeMemoryStore() {
    return std::make_unique<MemoryStore>();
}

}  // namespace hive
