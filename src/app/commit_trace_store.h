#pragma once
// CommitTraceStore: the save file as the kill test sees it. It passes everything through to
// the store it wraps, and at every commit that changes what it watches it first appends one
// line to a trace file, written straight to the file (no buffer), so a process killed at any
// moment leaves a trace whose last line is either what the save now holds or the commit that
// was under way when the kill came.
//
// Watched: the fixed keys, the zone counters and the newest log entry, which together say
// where a player stands. One line is a JSON object of the keys present, each as [type, value]
// the way the save file holds it (0 integer, 1 float as its 32 bits, 2 string).
#include <memory>
#include <string>

#include "platform/store/key_value_store.h"

namespace hive {

class CommitTraceStore : public KeyValueStore {
  public:
    // Takes the inner store on success; null, leaving it, when the trace file cannot be opened
    // for appending (error says why).
    static std::unique_ptr<CommitTraceStore> Wrap(std::unique_ptr<KeyValueStore>& inner,
                                                  const std::string& tracePath, std::string& error);
    ~CommitTraceStore() override;

    bool HasKey(const std::string& key) const override { return _inner->HasKey(key); }
    int32_t GetInt(const std::string& key) const override { return _inner->GetInt(key); }
    float GetFloat(const std::string& key) const override { return _inner->GetFloat(key); }
    std::string GetString(const std::string& key) const override { return _inner->GetString(key); }
    void SetInt(const std::string& key, int32_t value) override { _inner->SetInt(key, value); }
    void SetFloat(const std::string& key, float value) override { _inner->SetFloat(key, value); }
    void SetString(const std::string& key, const std::string& value) override {
        _inner->SetString(key, value);
    }
    void DeleteKey(const std::string& key) override { _inner->DeleteKey(key); }
    void DeleteAll() override { _inner->DeleteAll(); }
    void Commit() override;
    bool InMemoryOnly() const override { return _inner->InMemoryOnly(); }
    bool Saved() const override { return _inner->Saved(); }
    std::string NotSavingReason() const override { return _inner->NotSavingReason(); }
    void KeepGoodCopy() override { _inner->KeepGoodCopy(); }
    // The trace line first, as for any commit; then the inner store's own tries.
    bool CommitAtExit(double seconds) override {
        Commit();
        return _inner->CommitAtExit(seconds);
    }
    bool ListEntries(std::vector<StoreEntry>& out) const override { return _inner->ListEntries(out); }

    // The line the watched keys make now.
    std::string Snapshot() const;

  private:
    CommitTraceStore(std::unique_ptr<KeyValueStore> inner, int fd) : _inner(std::move(inner)), _fd(fd) {}

    std::unique_ptr<KeyValueStore> _inner;
    int _fd;
    std::string _last;
};

}  // namespace hive
