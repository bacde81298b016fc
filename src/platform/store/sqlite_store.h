#pragma once
// SqliteStore: the store on a SQLite file (sqlite_store.cpp says how the file is kept and what
// each failure costs the player). Made through OpenSqliteStore (key_value_store.h); only the
// store's own sources include this header. Writing and the commits are in sqlite_store.cpp,
// opening a save, setting a bad one aside and the last good copy in sqlite_store_open.cpp.
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/store/key_value_store.h"
#include "platform/store/memory_store.h"
#include "platform/store/save_lock.h"
#include "platform/store/sqlite_file.h"

namespace hive::sqlite_file {

class SqliteStore : public KeyValueStore {
  public:
    SqliteStore(std::string path, StoreJournal journal, bool refuseInUse);
    ~SqliteStore() override;

    bool lockedOut() const { return _lockedOut; }
    const std::string& lockedOutReason() const { return _memoryReason; }

    bool HasKey(const std::string& key) const override { return _mem.HasKey(key); }
    int32_t GetInt(const std::string& key) const override { return _mem.GetInt(key); }
    float GetFloat(const std::string& key) const override { return _mem.GetFloat(key); }
    std::string GetString(const std::string& key) const override { return _mem.GetString(key); }
    void SetInt(const std::string& key, int32_t v) override { _mem.SetInt(key, v); }
    void SetFloat(const std::string& key, float v) override { _mem.SetFloat(key, v); }
    void SetString(const std::string& key, const std::string& v) override { _mem.SetString(key, v); }
    void DeleteKey(const std::string& key) override { _mem.DeleteKey(key); }
    void DeleteAll() override { _mem.DeleteAll(); }
    bool InMemoryOnly() const override { return _db == nullptr; }
    bool ListEntries(std::vector<StoreEntry>& out) const override { return _mem.ListEntries(out); }

    bool Saved() const override;
    std::string NotSavingReason() const override;

    void Commit() override;

    bool CommitAtExit(double seconds) override;

    void KeepGoodCopy() override;

  private:
    // One transaction with every change since the last commit and the new checksum. On
    // failure the transaction is gone and the changes stay marked.
    int Write();

    void Checkpoint();

    void Open();

    void ResetContents();

    // The save id as the file itself holds it, without the journal beside it: only worth
    // reading when there is a journal to replay.
    std::optional<int64_t> SaveIdWithoutJournal();

    bool SetJournalAside();

    // Puts the last good copy where the save was; says how old it is and what it holds, or
    // nothing when there is no sound copy.
    std::string RestoreGoodCopy();

    // The unreadable file and its WAL companions go aside together, under a name that no
    // earlier move used: a second bad file in the same second must not replace the first.
    bool MoveAside(std::string& aside, const std::string& problem);

    // Reads a save that cannot be opened for writing: read-only first, which still sees a journal
    // left by a run that was killed; where even that needs to write (WAL's shared memory in a
    // read-only folder), as an immutable file. Nothing in the folder is changed either way.
    bool LoadReadOnly();

    static std::string FileUri(const std::string& path);

    static bool IsReadOnlyCode(int rc);

    OpenOutcome TryOpen(std::string& problem);

    // The statements that give a save its id and the checksum of the rows it holds now.
    std::string MetaSetup();

    // Whether the rows and the checksum beside them agree for a given format version.
    bool RowsSumAs(int version);

    // Sorts a SQLite failure during open into "not ours" or "not usable now".
    OpenOutcome Failed(int rc, const std::string& what, std::string& problem);

    int LoadAll();

    int WriteValue(const std::string& key, const MemoryStore::Value& v);

    int Delete(const std::string& key) { return BindText(_delete, 1, key) ? Run(_delete) : SQLITE_NOMEM; }

    static bool BindText(sqlite3_stmt* st, int index, const std::string& text);

    // Steps a write statement once and makes it ready for the next use; SQLite's code.
    int Run(sqlite3_stmt* st);

    bool Prepare(const char* sql, sqlite3_stmt*& st);

    int ExecCode(const char* sql);

    // Runs a one-row query; returns the SQLite code of the failure, SQLITE_OK when it ran.
    int QueryInt(const char* sql, int& out);

    int QueryText(const char* sql, std::string& out);

    void Close();

    void GoInMemory(const std::string& why, const std::string& reason);

    struct PendingRow {
        const std::string* key;
        uint64_t hash;
        bool deleted;
    };

    std::string _path;
    StoreJournal _journal = StoreJournal::Wal;
    bool _refuseInUse = false;
    SaveLock _lock;
    bool _lockedOut = false;
    sqlite3* _db = nullptr;
    sqlite3_stmt* _upsert = nullptr;
    sqlite3_stmt* _delete = nullptr;
    sqlite3_stmt* _deleteAll = nullptr;
    sqlite3_stmt* _setSum = nullptr;
    MemoryStore _mem;
    // The hash of every row the file holds, and their sum.
    std::unordered_map<std::string, uint64_t> _rowHashes;
    uint64_t _rowSum = 0;
    std::vector<PendingRow> _pending;
    std::optional<int64_t> _fileSaveId;  // read from the file without its journal, when it has one
    std::string _damage;                 // what was wrong with the file moved aside
    bool _warned = false;
    bool _lost = false;         // in memory only, and something changed
    std::string _memoryReason;  // why in memory only
    int _failure = SQLITE_OK;   // why the last attempt to open failed
    bool _failing = false;      // the last commit failed; its changes wait for the next attempt
    std::string _failReason;
    int _busyMs = 0;
    bool _exitTried = false;
    std::chrono::steady_clock::time_point _retryAt;
    std::chrono::steady_clock::time_point _goodCopyAt;
};

}  // namespace hive::sqlite_file
