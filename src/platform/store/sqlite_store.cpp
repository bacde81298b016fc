// The SQLite store: one file in WAL mode, one table of typed values, every change of a
// frame written in one transaction at commit. Reads never touch SQLite: the whole store
// lives in a MemoryStore that also tracks what changed since the last commit.
//
// File layout (schema version 1, application id "HIVE"):
//   kv(key TEXT PRIMARY KEY, type INTEGER, ivalue INTEGER, svalue TEXT) WITHOUT ROWID
//   type 0: ivalue is the int32 value; 1: ivalue is the float's 32-bit pattern (so every
//   float reads back bit for bit, -0, denormals, infinities and NaN payloads included);
//   2: svalue is the string (its exact bytes: embedded NULs survive).
//   kv_meta(name TEXT PRIMARY KEY, value INTEGER) WITHOUT ROWID, two rows:
//   "checksum": the sum of a 64-bit hash of every kv row, plus a hash of the format version,
//   written in the same transaction as the rows. SQLite checks its pages but not what is in
//   them: a flipped byte in a value reads back as another number without a word.
//   "save id": a random number given to the save when it is made, written into the file
//   itself before the journal is used. A write-ahead log replays over whatever file sits
//   beside it; the id read with and without the log tells ours from another save's.
//   A file of an earlier build, without kv_meta, gets it on its first open.
//
// Durability: synchronous=NORMAL. In WAL mode that never corrupts the file and loses
// nothing when the game itself crashes or is killed; only a power cut can roll back the
// last few commits. FULL would fsync on every commit, and the flower zones commit after
// nearly every piece a bee takes: a flash fsync per frame on the main thread shows as
// stutter, which is a worse trade than a power cut costing a few seconds of play.
//
// The journal stays small: it is copied back into the file every 128 pages (half a
// megabyte) and cut back to that size afterwards, so a phone with a few megabytes free keeps
// saving a whole game. A commit that fails for want of space empties the journal first and
// tries again at once.
//
// A last good copy ("<file>.last-good") is taken with SQLite's backup API when the store
// opens a sound file, after the first frame of every island and every three minutes, and is
// checked (integrity and row checksum) before it replaces the one before.
//
// One game per save: "<file>.lock" is locked for as long as the store is open (save_lock.h).
//
// Keys and values only ever reach SQLite as bound parameters of prepared statements.
//
// Failures, and what they cost the player:
//   - a file that is not a store of ours (garbage, a damaged file or header, another
//     program's database, one of ours whose rows fail SQLite's integrity check or their
//     checksum) is renamed aside as "<file>.corrupt-<local time>"; the last good copy takes
//     its place (one line says how old it is) or, without one, a fresh store starts;
//   - a journal that belongs to another save is renamed aside ("<file>-wal.foreign-<time>")
//     and not replayed;
//   - a save that can be read but not written (a read-only file, folder or mount) is loaded
//     and played from memory, leaving the file exactly as it is, saying so once;
//   - anything else that stops us reading or writing (no folder, the file busy in another
//     program, a save written by a newer build, another copy of the game on it) leaves the
//     file as it is and runs from memory, with whatever could be read, saying so once;
//   - a commit that fails during play (the disk full, the save locked by another program)
//     keeps its changes: they are written with a later commit, once the space is back or the
//     lock released. A frame never waits more than a moment for a lock; the last commit, at
//     exit, keeps trying for a few seconds and then says that progress was not saved.
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <random>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "platform/log.h"
#include "platform/store/memory_store.h"
#include "platform/store/save_lock.h"

namespace hive {

namespace fs = std::filesystem;

namespace {

constexpr int kApplicationId = 0x48495645;  // "HIVE"
constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 2000;
// A commit tried again after a failure waits this long for another program's lock: the lock of
// a program that reads the save for a moment is over by then, and a frame hardly notices.
constexpr int kRetryBusyMs = 50;
// After a failed commit, the next attempt waits this long: a full disk is not retried every frame.
constexpr auto kRetryAfter = std::chrono::seconds(1);
constexpr auto kGoodCopyEvery = std::chrono::minutes(3);
constexpr int kCheckpointPages = 128;
constexpr int kJournalSizeLimit = kCheckpointPages * 4096;
enum ValueType { kInt = 0, kFloat = 1, kString = 2 };

std::string LocalTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// "3 minutes ago", for the line that says which copy was kept.
std::string AgeOf(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return "of unknown age";
    const long long seconds =
        std::max<long long>(0, static_cast<long long>(std::time(nullptr) - st.st_mtime));
    auto say = [](long long n, const char* unit) {
        return std::to_string(n) + " " + unit + (n == 1 ? "" : "s") + " ago";
    };
    if (seconds < 120) return say(seconds, "second");
    if (seconds < 2 * 3600) return say(seconds / 60, "minute");
    if (seconds < 2 * 86400) return say(seconds / 3600, "hour");
    return say(seconds / 86400, "day");
}

// The row checksum: a strong 64-bit hash per row, summed, so that a commit updates it from the
// rows it changes alone and the order rows are read in does not matter.
uint64_t Mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

uint64_t HashBytes(uint64_t h, const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    h = Mix(h ^ size);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    return Mix(h);
}

// A row as the file holds it; a null column hashes unlike any value.
struct RawRow {
    const std::string* key;
    int64_t type;
    std::optional<int64_t> ivalue;
    const std::string* svalue;  // null: a NULL column
};

uint64_t RowHash(const RawRow& row) {
    uint64_t h = HashBytes(0x6b76, row.key->data(), row.key->size());
    h = Mix(h ^ static_cast<uint64_t>(row.type));
    h = row.ivalue ? Mix(h ^ static_cast<uint64_t>(*row.ivalue) ^ 0x1) : Mix(h ^ 0x2);
    h = row.svalue ? HashBytes(h, row.svalue->data(), row.svalue->size()) : Mix(h ^ 0x3);
    return h;
}

uint64_t VersionHash(int version) {
    return Mix(0x48495645000000ull + static_cast<uint64_t>(static_cast<uint32_t>(version)));
}

uint64_t ValueHash(const std::string& key, const MemoryStore::Value& v) {
    if (const int32_t* i = std::get_if<int32_t>(&v)) return RowHash({&key, kInt, *i, nullptr});
    if (const float* f = std::get_if<float>(&v)) {
        uint32_t bits;
        std::memcpy(&bits, f, sizeof bits);
        return RowHash({&key, kFloat, static_cast<int64_t>(bits), nullptr});
    }
    return RowHash({&key, kString, std::nullopt, &std::get<std::string>(v)});
}

// How an attempt to open the file ended.
enum class OpenOutcome {
    Ready,           // reading and writing
    NotAStore,       // the file is not ours, or damaged: move it aside
    ForeignJournal,  // the write-ahead log beside it belongs to another save
    Unusable,        // cannot use it now: run from memory, leave the file alone
};

bool IsNotAStoreCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// What a player reads in the notice while commits fail.
std::string WhyNotWritten(int rc, const char* message) {
    switch (rc & 0xff) {
        case SQLITE_FULL:
            return "the disk is full";
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "another program holds the save file";
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_CANTOPEN:
            return "the save file cannot be written";
        case SQLITE_IOERR:
            return std::string("the disk cannot be written (") + message + ")";
        default:
            return std::string("the save file cannot be written (") + message + ")";
    }
}

int QueryInt64On(sqlite3* db, const char* sql, std::optional<int64_t>& out) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(st);
    out.reset();
    if (rc == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL) out = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

bool HasMetaTable(sqlite3* db) {
    std::optional<int64_t> n;
    return QueryInt64On(db, "SELECT count(*) FROM sqlite_master WHERE name = 'kv_meta'", n) == SQLITE_OK &&
           n && *n > 0;
}

std::string ColumnBytes(sqlite3_stmt* st, int column) {
    const void* p = sqlite3_column_blob(st, column);
    const int n = sqlite3_column_bytes(st, column);
    return p && n > 0 ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

// Walks every row of kv: onRow(key, type, ivalue, svalue, rowHash) for each. SQLite's code.
template <class OnRow>
int ScanRows(sqlite3* db, OnRow&& onRow) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, type, ivalue, svalue FROM kv", -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        // Our id and version but no table of ours: the file was damaged.
        return (rc & 0xff) == SQLITE_ERROR ? SQLITE_CORRUPT : rc;
    }
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const std::string key = ColumnBytes(st, 0);
        const std::string text = ColumnBytes(st, 3);
        RawRow row{&key, sqlite3_column_int64(st, 1), std::nullopt,
                   sqlite3_column_type(st, 3) == SQLITE_NULL ? nullptr : &text};
        if (sqlite3_column_type(st, 2) != SQLITE_NULL) row.ivalue = sqlite3_column_int64(st, 2);
        onRow(st, row, RowHash(row));
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Whether a copy is a sound save of ours: id, version, pages and row checksum. `level` gets the
// level it holds.
bool IsSoundCopy(sqlite3* db, int& level) {
    std::optional<int64_t> appId, version, stored, lvl;
    if (QueryInt64On(db, "PRAGMA application_id", appId) != SQLITE_OK || appId != kApplicationId)
        return false;
    if (QueryInt64On(db, "PRAGMA user_version", version) != SQLITE_OK || !version || *version < 1 ||
        *version > kSchemaVersion)
        return false;
    sqlite3_stmt* st = nullptr;
    std::string check;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        check = ColumnBytes(st, 0);
    sqlite3_finalize(st);
    if (check != "ok" || !HasMetaTable(db)) return false;
    if (QueryInt64On(db, "SELECT value FROM kv_meta WHERE name = 'checksum'", stored) != SQLITE_OK || !stored)
        return false;
    uint64_t sum = 0;
    if (ScanRows(db, [&](sqlite3_stmt*, const RawRow&, uint64_t h) { sum += h; }) != SQLITE_OK) return false;
    if (static_cast<uint64_t>(*stored) != sum + VersionHash(static_cast<int>(*version))) return false;
    level =
        QueryInt64On(db, "SELECT ivalue FROM kv WHERE key = 'Level' AND type = 0", lvl) == SQLITE_OK && lvl
            ? static_cast<int>(*lvl)
            : 1;
    return true;
}

class SqliteStore : public KeyValueStore {
  public:
    SqliteStore(std::string path, StoreJournal journal, bool refuseInUse)
        : _path(std::move(path)), _journal(journal), _refuseInUse(refuseInUse) {
        Open();
    }
    ~SqliteStore() override {
        if (_db) {
            // The last chance to write: worth a short wait for another program's lock, unless
            // the program already waited at exit.
            sqlite3_busy_timeout(_db, _exitTried ? 0 : kBusyTimeoutMs);
            _retryAt = {};
            Commit();
        }
        Close();
    }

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

    bool Saved() const override {
        const bool pending = !_mem.changedKeys().empty() || _mem.allDeleted();
        return _db ? !_failing && !pending : !_lost && !pending;
    }
    std::string NotSavingReason() const override {
        if (!_db) return _memoryReason;
        return _failing ? _failReason : std::string();
    }

    void Commit() override {
        if (!_db) {
            if (!_mem.changedKeys().empty() || _mem.allDeleted()) _lost = true;
            _mem.ClearChanges();
            return;
        }
        if (_mem.changedKeys().empty() && !_mem.allDeleted()) return;
        const auto now = std::chrono::steady_clock::now();
        if (_failing && now < _retryAt) return;
        // Waiting a moment for a lock is worth it only once something already failed.
        if (_failing) sqlite3_busy_timeout(_db, std::max(_busyMs, kRetryBusyMs));
        int rc = Write();
        if (rc != SQLITE_OK && ((rc & 0xff) == SQLITE_FULL || (rc & 0xff) == SQLITE_IOERR)) {
            // The journal may be what fills the disk: copy it back into the file, cut it to
            // nothing and try once more.
            Checkpoint();
            rc = Write();
        }
        if (_failing) sqlite3_busy_timeout(_db, _busyMs);
        if (rc != SQLITE_OK) {
            const std::string message = sqlite3_errstr(rc);
            // The changes stay marked: the next attempt writes them along with whatever comes.
            _retryAt = now + kRetryAfter;
            _failReason = WhyNotWritten(rc, message.c_str());
            if (!_failing)
                Log::Error("cannot write the save file " + _path + " (" + _failReason +
                           "); the game goes on and keeps trying to save");
            _failing = true;
            return;
        }
        if (_failing) Log::Info("the save file " + _path + " is written again");
        _failing = false;
        _failReason.clear();
        if (now - _goodCopyAt >= kGoodCopyEvery) KeepGoodCopy();
    }

    bool CommitAtExit(double seconds) override {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(std::max(0.0, seconds)));
        while (_db) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            _busyMs = static_cast<int>(std::clamp<long long>(left.count(), 0, 500));
            sqlite3_busy_timeout(_db, _busyMs);
            _retryAt = {};
            Commit();
            if (Saved() || Clock::now() >= deadline) break;
            std::this_thread::sleep_for(std::min(std::chrono::milliseconds(100), left));
        }
        _busyMs = 0;
        if (_db) sqlite3_busy_timeout(_db, 0);
        _exitTried = true;
        return Saved();
    }

    void KeepGoodCopy() override {
        if (!_db || _failing) return;
        _goodCopyAt = std::chrono::steady_clock::now();
        const std::string good = _path + ".last-good";
        const std::string partial = good + ".partial";
        std::error_code ec;
        fs::remove(partial, ec);
        sqlite3* copy = nullptr;
        bool ok = sqlite3_open_v2(partial.c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                  nullptr) == SQLITE_OK;
        if (ok) {
            sqlite3_backup* backup = sqlite3_backup_init(copy, "main", _db, "main");
            ok = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
            ok = sqlite3_backup_finish(backup) == SQLITE_OK && ok;
            int level = 0;
            // Only a copy that reads back whole replaces the one before.
            ok = ok && IsSoundCopy(copy, level);
        }
        sqlite3_close(copy);
        if (ok) fs::rename(partial, good, ec);
        if (!ok || ec) {
            fs::remove(partial, ec);
            Log::Debug("no good copy of the save file " + _path + " was taken this time");
        }
    }

  private:
    // One transaction with every change since the last commit and the new checksum. On
    // failure the transaction is gone and the changes stay marked.
    int Write() {
        _pending.clear();
        const bool all = _mem.allDeleted();
        uint64_t sum = all ? 0 : _rowSum;
        int rc = ExecCode("BEGIN IMMEDIATE");
        if (rc == SQLITE_OK && all) rc = Run(_deleteAll);
        for (auto key = _mem.changedKeys().begin(); rc == SQLITE_OK && key != _mem.changedKeys().end();
             ++key) {
            if (!all)
                if (auto old = _rowHashes.find(*key); old != _rowHashes.end()) sum -= old->second;
            auto it = _mem.values().find(*key);
            if (it == _mem.values().end()) {
                rc = Delete(*key);
                _pending.push_back({&*key, 0, true});
            } else {
                rc = WriteValue(*key, it->second);
                const uint64_t h = ValueHash(*key, it->second);
                sum += h;
                _pending.push_back({&*key, h, false});
            }
        }
        if (rc == SQLITE_OK) {
            sqlite3_bind_int64(_setSum, 1, static_cast<int64_t>(sum + VersionHash(kSchemaVersion)));
            rc = Run(_setSum);
        }
        if (rc == SQLITE_OK) rc = ExecCode("COMMIT");
        if (rc != SQLITE_OK) {
            // A failed COMMIT can leave the transaction open; a failed statement always does.
            if (!sqlite3_get_autocommit(_db)) sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
            return rc;
        }
        if (all) _rowHashes.clear();
        for (const PendingRow& row : _pending) {
            if (row.deleted) {
                _rowHashes.erase(*row.key);
            } else if (auto it = _rowHashes.find(*row.key); it != _rowHashes.end()) {
                it->second = row.hash;
            } else {
                _rowHashes.emplace(*row.key, row.hash);
            }
        }
        _rowSum = sum;
        _mem.ClearChanges();
        return SQLITE_OK;
    }

    void Checkpoint() {
        sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    }

    void Open() {
        // SQLite reads these two as "a temporary database", which would look saved and never be.
        if (_path.empty() || _path == ":memory:") {
            GoInMemory("no save file was given (\"" + _path + "\")", "no save file was given");
            return;
        }
        std::error_code ec;
        const fs::path file(_path);
        if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
        if (ec) {
            GoInMemory("cannot create the folder of the save file " + _path + " (" + ec.message() + ")",
                       "the folder of the save file cannot be made");
            return;
        }
        if (_lock.Take(_path) == SaveLock::Outcome::InUse) {
            _lockedOut = true;
            const std::string why = "another copy of the game is playing on the save file " + _path;
            if (_refuseInUse) {
                _memoryReason = why;
                _warned = true;
                return;
            }
            GoInMemory(why, "another copy of the game is playing on this save");
            return;
        }
        _fileSaveId = SaveIdWithoutJournal();
        std::string problem;
        OpenOutcome outcome = TryOpen(problem);
        _fileSaveId.reset();
        if (outcome == OpenOutcome::ForeignJournal) {
            Close();
            ResetContents();
            if (!SetJournalAside()) return;
            outcome = TryOpen(problem);
        }
        if (outcome == OpenOutcome::Ready) {
            KeepGoodCopy();
            return;
        }
        if (outcome == OpenOutcome::Unusable) {
            // A save in a folder or on a mount that cannot be written still plays, from memory.
            std::string reason = "the save file cannot be used";
            if (_mem.values().empty() && IsReadOnlyCode(_failure) && Exists(_path) && LoadReadOnly()) {
                problem = "the save file " + _path +
                          " lies in a folder or on a disk that cannot be written; it was loaded";
                reason = "the save file cannot be written";
            } else if ((_failure & 0xff) == SQLITE_BUSY || (_failure & 0xff) == SQLITE_LOCKED) {
                reason = "another program holds the save file";
            } else if (problem.find("newer version") != std::string::npos) {
                reason = "the save file was written by a newer version of the game";
            }
            GoInMemory(problem, reason);
            return;
        }
        Close();
        ResetContents();
        std::string aside;
        if (!MoveAside(aside, problem)) return;
        const std::string kept = RestoreGoodCopy();
        outcome = TryOpen(problem);
        if (outcome != OpenOutcome::Ready && !kept.empty()) {
            // The copy passed its checks a moment ago; should it fail all the same, start afresh.
            Close();
            ResetContents();
            fs::remove(_path, ec);
            outcome = TryOpen(problem);
        }
        if (outcome != OpenOutcome::Ready) {
            GoInMemory("cannot start a new save file at " + _path + " (" + problem + ")",
                       "a new save file cannot be made");
            return;
        }
        if (!kept.empty())
            Log::Error("the save file " + _path + " is damaged (" + _damage + "); it was moved to " + aside +
                       " and the last good copy, " + kept + ", was put in its place");
        else
            Log::Error("the save file " + _path + " is not a readable save (" + _damage +
                       "); it was moved to " + aside + " and a new save was started");
        KeepGoodCopy();
    }

    void ResetContents() {
        _mem = MemoryStore();
        _rowHashes.clear();
        _rowSum = 0;
    }

    // The save id as the file itself holds it, without the journal beside it: only worth
    // reading when there is a journal to replay.
    std::optional<int64_t> SaveIdWithoutJournal() {
        std::error_code ec;
        const std::string wal = _path + "-wal";
        if (!Exists(wal) || fs::file_size(wal, ec) == 0 || ec) return std::nullopt;
        // An immutable file is read as it lies, journal or not.
        sqlite3* db = nullptr;
        std::optional<int64_t> id;
        const std::string uri = FileUri(_path) + "?immutable=1";
        if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK &&
            HasMetaTable(db))
            QueryInt64On(db, "SELECT value FROM kv_meta WHERE name = 'save id'", id);
        sqlite3_close(db);
        return id;
    }

    bool SetJournalAside() {
        const std::string base = _path + "-wal.foreign-" + LocalTimestamp();
        std::string aside = base;
        for (int n = 2; Exists(aside); ++n) aside = base + "-" + std::to_string(n);
        std::error_code ec;
        fs::rename(_path + "-wal", aside, ec);
        if (ec) {
            GoInMemory("the journal " + _path + "-wal belongs to another save and cannot be moved aside (" +
                           ec.message() + ")",
                       "the save file's journal belongs to another save");
            return false;
        }
        fs::remove(_path + "-shm", ec);
        Log::Error("the journal " + _path + "-wal belongs to another save; it was moved to " + aside +
                   " and not replayed");
        return true;
    }

    // Puts the last good copy where the save was; says how old it is and what it holds, or
    // nothing when there is no sound copy.
    std::string RestoreGoodCopy() {
        const std::string good = _path + ".last-good";
        if (!Exists(good)) return {};
        sqlite3* db = nullptr;
        int level = 0;
        const std::string uri = FileUri(good) + "?immutable=1";
        const bool sound =
            sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK &&
            IsSoundCopy(db, level);
        sqlite3_close(db);
        if (!sound) return {};
        std::error_code ec;
        const std::string partial = _path + ".restoring";
        fs::copy_file(good, partial, fs::copy_options::overwrite_existing, ec);
        if (!ec) fs::rename(partial, _path, ec);
        if (ec) {
            fs::remove(partial, ec);
            return {};
        }
        return "taken " + AgeOf(good) + " at level " + std::to_string(level);
    }

    // The unreadable file and its WAL companions go aside together, under a name that no
    // earlier move used: a second bad file in the same second must not replace the first.
    bool MoveAside(std::string& aside, const std::string& problem) {
        _damage = problem;
        const std::string base = _path + ".corrupt-" + LocalTimestamp();
        aside = base;
        for (int n = 2; Exists(aside) || Exists(aside + "-wal") || Exists(aside + "-shm"); ++n)
            aside = base + "-" + std::to_string(n);
        std::error_code ec;
        fs::rename(_path, aside, ec);
        if (ec) {
            GoInMemory("the save file " + _path + " is not a readable save (" + problem +
                           ") and cannot be moved aside (" + ec.message() + ")",
                       "the damaged save file cannot be moved aside");
            return false;
        }
        // A WAL left next to the new file would be replayed into it, so it must go too.
        if (Exists(_path + "-wal")) {
            fs::rename(_path + "-wal", aside + "-wal", ec);
            if (ec) {
                GoInMemory("the save file " + _path + " was moved to " + aside + " but its journal " + _path +
                               "-wal cannot be moved (" + ec.message() + ")",
                           "the damaged save file's journal cannot be moved aside");
                return false;
            }
        }
        // The shared-memory index holds no data and is rebuilt; moving it is only tidiness.
        if (Exists(_path + "-shm")) fs::rename(_path + "-shm", aside + "-shm", ec);
        return true;
    }

    // Reads a save that cannot be opened for writing: read-only first, which still sees a journal
    // left by a run that was killed; where even that needs to write (WAL's shared memory in a
    // read-only folder), as an immutable file. Nothing in the folder is changed either way.
    bool LoadReadOnly() {
        for (const char* how : {"mode=ro", "immutable=1"}) {
            const std::string uri = FileUri(_path) + "?" + how;
            if (sqlite3_open_v2(uri.c_str(), &_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
                SQLITE_OK) {
                sqlite3_extended_result_codes(_db, 1);
                int appId = 0, version = 0;
                std::string check;
                const bool ours = QueryInt("PRAGMA application_id", appId) == SQLITE_OK &&
                                  QueryInt("PRAGMA user_version", version) == SQLITE_OK &&
                                  appId == kApplicationId && version >= 1 && version <= kSchemaVersion &&
                                  QueryText("PRAGMA integrity_check(1)", check) == SQLITE_OK && check == "ok";
                if (ours && LoadAll() == SQLITE_OK) {
                    Close();
                    return true;
                }
                ResetContents();
            }
            Close();
        }
        return false;
    }

    static std::string FileUri(const std::string& path) {
        std::string out = "file:";
        for (unsigned char c : path) {
            if (c == '%' || c == '?' || c == '#' || c < 0x21 || c >= 0x7f) {
                static const char* hex = "0123456789ABCDEF";
                out += '%';
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
        return out;
    }

    static bool IsReadOnlyCode(int rc) {
        const int primary = rc & 0xff;
        return primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM ||
               primary == SQLITE_IOERR || primary == SQLITE_AUTH;
    }

    OpenOutcome TryOpen(std::string& problem) {
        _failure = SQLITE_OK;
        int rc = sqlite3_open_v2(_path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            _failure = rc;
            problem = "cannot open " + _path + " (" + (_db ? sqlite3_errmsg(_db) : "out of memory") + ")";
            Close();
            return OpenOutcome::Unusable;
        }
        sqlite3_extended_result_codes(_db, 1);
        sqlite3_busy_timeout(_db, kBusyTimeoutMs);
        // Until the file has passed its checks, closing must not copy the journal into it.
        sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

        if (_fileSaveId) {
            std::optional<int64_t> seen;
            rc = HasMetaTable(_db)
                     ? QueryInt64On(_db, "SELECT value FROM kv_meta WHERE name = 'save id'", seen)
                     : SQLITE_OK;
            const int primary = rc & 0xff;
            if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
                return Failed(rc, "cannot read " + _path, problem);
            if (rc != SQLITE_OK || seen != _fileSaveId) return OpenOutcome::ForeignJournal;
        }

        int appId = 0, version = 0, tables = 0;
        if ((rc = QueryInt("PRAGMA application_id", appId)) != SQLITE_OK ||
            (rc = QueryInt("PRAGMA user_version", version)) != SQLITE_OK)
            return Failed(rc, "cannot read " + _path, problem);
        if ((rc = QueryInt("SELECT count(*) FROM sqlite_master", tables)) != SQLITE_OK) {
            // Our id but a header SQLite cannot read ("unsupported file format"): damaged.
            if (appId == kApplicationId && (rc & 0xff) == SQLITE_ERROR) {
                problem = std::string("its header is damaged (") + sqlite3_errmsg(_db) + ")";
                return OpenOutcome::NotAStore;
            }
            return Failed(rc, "cannot read " + _path, problem);
        }

        const bool fresh = appId == 0 && tables == 0;
        bool hasMeta = false;
        if (!fresh) {
            if (appId != kApplicationId) {
                problem = "it is a database of another program";
                return OpenOutcome::NotAStore;
            }
            if (version > kSchemaVersion) {
                // A newer build's save is left alone; a header whose version is all that changed
                // (the rows still sum as our format wrote them) is damage.
                if (RowsSumAs(kSchemaVersion)) {
                    problem = "its header is damaged (it names format " + std::to_string(version) + ")";
                    return OpenOutcome::NotAStore;
                }
                ResetContents();
                problem = "the save file " + _path + " was written by a newer version of the game (format " +
                          std::to_string(version) + "); it is left untouched";
                Close();
                return OpenOutcome::Unusable;
            }
            if (version < 1) {
                problem = "its format version is missing";
                return OpenOutcome::NotAStore;
            }
            // Sound pages can still hold damaged rows (keys out of order, a broken index): such a
            // file reads back stale or loses writes, so it counts as damaged like any other.
            std::string check;
            if ((rc = QueryText("PRAGMA integrity_check(1)", check)) != SQLITE_OK)
                return Failed(rc, "cannot read " + _path, problem);
            if (check != "ok") {
                problem = "its contents are damaged (" + check + ")";
                return OpenOutcome::NotAStore;
            }
            if ((rc = LoadAll()) != SQLITE_OK) {
                // Half a save would replay as a different game: start from nothing instead.
                ResetContents();
                return Failed(rc, "cannot read " + _path, problem);
            }
            hasMeta = HasMetaTable(_db);
            std::optional<int64_t> stored;
            if (hasMeta && (rc = QueryInt64On(_db, "SELECT value FROM kv_meta WHERE name = 'checksum'",
                                              stored)) != SQLITE_OK)
                return Failed(rc, "cannot read " + _path, problem);
            if (hasMeta && (!stored || static_cast<uint64_t>(*stored) != _rowSum + VersionHash(version))) {
                problem = "its rows do not match their checksum";
                return OpenOutcome::NotAStore;
            }
        }

        // From here on the progress is in memory: a file we cannot write still plays on from it.
        if (sqlite3_db_readonly(_db, "main") == 1) {
            _failure = SQLITE_READONLY;
            problem = "the save file " + _path + " is read-only";
            Close();
            return OpenOutcome::Unusable;
        }
        // A file copied out whole after every change is best small: a few small pages, not
        // two big ones (a file system kept in memory reads nothing from a disk anyway).
        if (fresh && _journal == StoreJournal::Memory &&
            (rc = ExecCode("PRAGMA page_size=1024")) != SQLITE_OK)
            return Failed(rc, "cannot write " + _path, problem);
        if (fresh) {
            // Made before the journal is switched on, so that the save id lies in the file itself.
            const std::string setup =
                "BEGIN IMMEDIATE;"
                "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
                "ivalue INTEGER, svalue TEXT) WITHOUT ROWID;" +
                MetaSetup() + "PRAGMA application_id=" + std::to_string(kApplicationId) +
                ";"
                "PRAGMA user_version=" +
                std::to_string(kSchemaVersion) +
                ";"
                "COMMIT;";
            if ((rc = ExecCode(setup.c_str())) != SQLITE_OK) {
                if (!sqlite3_get_autocommit(_db)) sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
                return Failed(rc, "cannot write " + _path, problem);
            }
        }
        std::string mode;
        // Leaving WAL (a save written before the browser's store kept its journal in memory)
        // checkpoints the log into the file and removes it.
        const bool wal = _journal == StoreJournal::Wal;
        if ((rc = QueryText(wal ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=MEMORY", mode)) !=
            SQLITE_OK)
            return Failed(rc, "cannot write " + _path, problem);
        // A file system in memory has nothing to sync: its copy is taken between commits. The
        // journal in a file is copied back every few hundred kilobytes and cut back after.
        if ((rc = ExecCode(wal ? ("PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=" +
                                  std::to_string(kCheckpointPages) +
                                  "; PRAGMA journal_size_limit=" + std::to_string(kJournalSizeLimit) + ";")
                                     .c_str()
                               : "PRAGMA synchronous=OFF")) != SQLITE_OK)
            return Failed(rc, "cannot write " + _path, problem);
        if (!wal && mode != "memory") {
            Log::Warn("the save file " + _path + " uses the " + mode + " journal, not one in memory");
        } else if (wal && mode != "wal") {
            // Some file systems cannot share memory between processes; a rollback journal
            // still makes every commit all-or-nothing, only slower.
            Log::Warn("the save file " + _path + " uses the " + mode +
                      " journal: this file system has no WAL");
        }
        if (!fresh && !hasMeta) {
            // A save of an earlier build: it gets its id and checksum now, and the id is copied
            // into the file at once.
            const std::string setup = "BEGIN IMMEDIATE;" + MetaSetup() + "COMMIT;";
            if ((rc = ExecCode(setup.c_str())) != SQLITE_OK) {
                if (!sqlite3_get_autocommit(_db)) sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
                return Failed(rc, "cannot write " + _path, problem);
            }
            Checkpoint();
        }
        if (!Prepare("INSERT OR REPLACE INTO kv(key, type, ivalue, svalue) VALUES(?1, ?2, ?3, ?4)",
                     _upsert) ||
            !Prepare("DELETE FROM kv WHERE key = ?1", _delete) || !Prepare("DELETE FROM kv", _deleteAll) ||
            !Prepare("INSERT OR REPLACE INTO kv_meta(name, value) VALUES('checksum', ?1)", _setSum))
            return Failed(sqlite3_extended_errcode(_db), "cannot use " + _path, problem);
        sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        // Opening may wait for another program; a frame's commit hardly does (it tries again later).
        sqlite3_busy_timeout(_db, 0);
        return OpenOutcome::Ready;
    }

    // The statements that give a save its id and the checksum of the rows it holds now.
    std::string MetaSetup() {
        std::random_device entropy;
        const int64_t id = static_cast<int64_t>(((static_cast<uint64_t>(entropy()) << 32) ^ entropy()) >> 1);
        const int64_t sum = static_cast<int64_t>(_rowSum + VersionHash(kSchemaVersion));
        return "CREATE TABLE kv_meta(name TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;"
               "INSERT INTO kv_meta VALUES('save id', " +
               std::to_string(id) + "), ('checksum', " + std::to_string(sum) + ");";
    }

    // Whether the rows and the checksum beside them agree for a given format version.
    bool RowsSumAs(int version) {
        if (!HasMetaTable(_db)) return false;
        std::optional<int64_t> stored;
        uint64_t sum = 0;
        return QueryInt64On(_db, "SELECT value FROM kv_meta WHERE name = 'checksum'", stored) == SQLITE_OK &&
               stored &&
               ScanRows(_db, [&](sqlite3_stmt*, const RawRow&, uint64_t h) { sum += h; }) == SQLITE_OK &&
               static_cast<uint64_t>(*stored) == sum + VersionHash(version);
    }

    // Sorts a SQLite failure during open into "not ours" or "not usable now".
    OpenOutcome Failed(int rc, const std::string& what, std::string& problem) {
        _failure = rc;
        if (IsNotAStoreCode(rc)) {
            problem = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc);
            return OpenOutcome::NotAStore;
        }
        const int primary = rc & 0xff;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
            problem = "the save file " + _path + " is in use by another program";
        } else {
            problem = what + " (" + (_db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc)) + ")";
        }
        Close();
        return OpenOutcome::Unusable;
    }

    int LoadAll() {
        int skipped = 0;
        _rowHashes.clear();
        _rowSum = 0;
        const int rc = ScanRows(_db, [&](sqlite3_stmt* st, const RawRow& row, uint64_t hash) {
            // Every row counts in the checksum, those that cannot be read too: they stay in the file.
            _rowHashes[*row.key] = hash;
            _rowSum += hash;
            const std::string& key = *row.key;
            const int64_t iv = row.ivalue.value_or(0);
            if (sqlite3_column_type(st, 0) == SQLITE_NULL) {
                ++skipped;
            } else if (row.type == kInt && row.ivalue && iv >= INT32_MIN && iv <= INT32_MAX) {
                _mem.Preload(key, static_cast<int32_t>(iv));
            } else if (row.type == kFloat && row.ivalue && iv >= 0 && iv <= UINT32_MAX) {
                const uint32_t bits = static_cast<uint32_t>(iv);
                float f;
                std::memcpy(&f, &bits, sizeof f);
                _mem.Preload(key, f);
            } else if (row.type == kString) {
                _mem.Preload(key, row.svalue ? *row.svalue : std::string());
            } else {
                ++skipped;
            }
        });
        if (rc != SQLITE_OK) return rc;
        // One odd row must not cost the player the rest of the save; it is kept in the file.
        if (skipped > 0)
            Log::Warn(Str("the save file ", _path, " has ", skipped,
                          " entries that cannot be read; they were skipped"));
        return SQLITE_OK;
    }

    int WriteValue(const std::string& key, const MemoryStore::Value& v) {
        bool ok = BindText(_upsert, 1, key);
        if (const int32_t* i = std::get_if<int32_t>(&v)) {
            ok = ok && sqlite3_bind_int(_upsert, 2, kInt) == SQLITE_OK &&
                 sqlite3_bind_int64(_upsert, 3, *i) == SQLITE_OK &&
                 sqlite3_bind_null(_upsert, 4) == SQLITE_OK;
        } else if (const float* f = std::get_if<float>(&v)) {
            uint32_t bits;
            std::memcpy(&bits, f, sizeof bits);
            ok = ok && sqlite3_bind_int(_upsert, 2, kFloat) == SQLITE_OK &&
                 sqlite3_bind_int64(_upsert, 3, bits) == SQLITE_OK &&
                 sqlite3_bind_null(_upsert, 4) == SQLITE_OK;
        } else {
            ok = ok && sqlite3_bind_int(_upsert, 2, kString) == SQLITE_OK &&
                 sqlite3_bind_null(_upsert, 3) == SQLITE_OK && BindText(_upsert, 4, std::get<std::string>(v));
        }
        return ok ? Run(_upsert) : SQLITE_NOMEM;
    }

    int Delete(const std::string& key) { return BindText(_delete, 1, key) ? Run(_delete) : SQLITE_NOMEM; }

    static bool BindText(sqlite3_stmt* st, int index, const std::string& text) {
        return sqlite3_bind_text64(st, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) ==
               SQLITE_OK;
    }

    // Steps a write statement once and makes it ready for the next use; SQLite's code.
    int Run(sqlite3_stmt* st) {
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return rc == SQLITE_DONE ? SQLITE_OK : (rc == SQLITE_ROW ? SQLITE_OK : sqlite3_extended_errcode(_db));
    }

    bool Prepare(const char* sql, sqlite3_stmt*& st) {
        return sqlite3_prepare_v3(_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) == SQLITE_OK;
    }

    int ExecCode(const char* sql) {
        return sqlite3_exec(_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? SQLITE_OK
                                                                              : sqlite3_extended_errcode(_db);
    }

    // Runs a one-row query; returns the SQLite code of the failure, SQLITE_OK when it ran.
    int QueryInt(const char* sql, int& out) {
        std::optional<int64_t> v;
        const int rc = QueryInt64On(_db, sql, v);
        if (v) out = static_cast<int>(*v);
        return rc;
    }

    int QueryText(const char* sql, std::string& out) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(_db, sql, -1, &st, nullptr);
        if (rc != SQLITE_OK) return rc;
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) out = ColumnBytes(st, 0);
        sqlite3_finalize(st);
        return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    void Close() {
        for (sqlite3_stmt** st : {&_upsert, &_delete, &_deleteAll, &_setSum}) {
            sqlite3_finalize(*st);
            *st = nullptr;
        }
        if (_db) sqlite3_close(_db);
        _db = nullptr;
    }

    void GoInMemory(const std::string& why, const std::string& reason) {
        Close();
        _memoryReason = reason;
        if (!_warned) Log::Error(why + "; the game goes on, but progress is kept in memory only");
        _warned = true;
    }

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

}  // namespace

std::unique_ptr<KeyValueStore> OpenSqliteStore(const std::string& path, StoreJournal journal,
                                               std::string* inUse) {
    auto store = std::make_unique<SqliteStore>(path, journal, inUse != nullptr);
    if (inUse && store->lockedOut()) {
        *inUse = store->lockedOutReason();
        return nullptr;
    }
    return store;
}

std::string DefaultSavePath() {
    // The XDG rules say a relative XDG_DATA_HOME is invalid and must be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/hive-isles/save.db";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/share/hive-isles/save.db";
    return "hive-isles-save.db";
}

}  // namespace hive
