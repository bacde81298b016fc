#pragma once
// The store as the browser keeps it: the SQLite store on a file in a PersistentFolder,
// passed through unchanged, that notes which commits wrote something. The page's main loop
// asks `TakeWritten()` after each frame and flushes the folder (throttled) when it says yes.
#include <memory>

#include "platform/store/key_value_store.h"

namespace hive {

class FlushingStore final : public KeyValueStore {
  public:
    explicit FlushingStore(std::unique_ptr<KeyValueStore> inner) : _inner(std::move(inner)) {}

    bool HasKey(const std::string& key) const override { return _inner->HasKey(key); }
    int32_t GetInt(const std::string& key) const override { return _inner->GetInt(key); }
    float GetFloat(const std::string& key) const override { return _inner->GetFloat(key); }
    std::string GetString(const std::string& key) const override { return _inner->GetString(key); }
    void SetInt(const std::string& key, int32_t value) override { Change(), _inner->SetInt(key, value); }
    void SetFloat(const std::string& key, float value) override { Change(), _inner->SetFloat(key, value); }
    void SetString(const std::string& key, const std::string& value) override {
        Change(), _inner->SetString(key, value);
    }
    void DeleteKey(const std::string& key) override { Change(), _inner->DeleteKey(key); }
    void DeleteAll() override { Change(), _inner->DeleteAll(); }
    void Commit() override {
        _inner->Commit();
        if (_changed) _written = true;
        _changed = false;
    }
    bool InMemoryOnly() const override { return _inner->InMemoryOnly(); }
    bool Saved() const override { return _inner->Saved(); }
    std::string NotSavingReason() const override { return _inner->NotSavingReason(); }
    void KeepGoodCopy() override { _inner->KeepGoodCopy(); }
    bool CommitAtExit(double seconds) override {
        const bool saved = _inner->CommitAtExit(seconds);
        if (_changed) _written = true;
        _changed = false;
        return saved;
    }
    bool ListEntries(std::vector<StoreEntry>& out) const override { return _inner->ListEntries(out); }

    // True once after any commit that wrote something since the last call.
    bool TakeWritten() {
        bool written = _written;
        _written = false;
        return written;
    }

  private:
    void Change() { _changed = true; }
    std::unique_ptr<KeyValueStore> _inner;
    bool _changed = false;
    bool _written = false;
};

}  // namespace hive
