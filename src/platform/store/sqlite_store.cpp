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
#include "platform/store/sqlite_store.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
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

namespace hive {
namespace sqlite_file {

namespace fs = std::filesystem;

SqliteStore::SqliteStore(std::string path, StoreJournal journal, bool refuseInUse)
    : _path(std::move(path)), _journal(journal), _refuseInUse(refuseInUse) {
    Open();
}

SqliteStore::~SqliteStore() {
    if (_db) {
        // The last chance to write: worth a short wait for another program's lock, unless
        // the program already waited at exit.
        sqlite3_busy_timeout(_db, _exitTried ? 0 : kBusyTimeoutMs);
        _retryAt = {};
        Commit();
    }
    Close();
}

bool SqliteStore::Saved() const {
    const bool pending = !_mem.changedKeys().empty() || _mem.allDeleted();
    return _db ? !_failing && !pending : !_lost && !pending;
}

std::string SqliteStore::NotSavingReason() const {
    if (!_db) return _memoryReason;
    return _failing ? _failReason : std::string();
}

void SqliteStore::Commit() {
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

bool SqliteStore::CommitAtExit(double seconds) {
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

int SqliteStore::Write() {
    _pending.clear();
    const bool all = _mem.allDeleted();
    uint64_t sum = all ? 0 : _rowSum;
    int rc = ExecCode("BEGIN IMMEDIATE");
    if (rc == SQLITE_OK && all) rc = Run(_deleteAll);
    for (auto key = _mem.changedKeys().begin(); rc == SQLITE_OK && key != _mem.changedKeys().end(); ++key) {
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

void SqliteStore::Checkpoint() {
    sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

int SqliteStore::WriteValue(const std::string& key, const MemoryStore::Value& v) {
    bool ok = BindText(_upsert, 1, key);
    if (const int32_t* i = std::get_if<int32_t>(&v)) {
        ok = ok && sqlite3_bind_int(_upsert, 2, kInt) == SQLITE_OK &&
             sqlite3_bind_int64(_upsert, 3, *i) == SQLITE_OK && sqlite3_bind_null(_upsert, 4) == SQLITE_OK;
    } else if (const float* f = std::get_if<float>(&v)) {
        uint32_t bits;
        std::memcpy(&bits, f, sizeof bits);
        ok = ok && sqlite3_bind_int(_upsert, 2, kFloat) == SQLITE_OK &&
             sqlite3_bind_int64(_upsert, 3, bits) == SQLITE_OK && sqlite3_bind_null(_upsert, 4) == SQLITE_OK;
    } else {
        ok = ok && sqlite3_bind_int(_upsert, 2, kString) == SQLITE_OK &&
             sqlite3_bind_null(_upsert, 3) == SQLITE_OK && BindText(_upsert, 4, std::get<std::string>(v));
    }
    return ok ? Run(_upsert) : SQLITE_NOMEM;
}

bool SqliteStore::BindText(sqlite3_stmt* st, int index, const std::string& text) {
    return sqlite3_bind_text64(st, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) ==
           SQLITE_OK;
}

int SqliteStore::Run(sqlite3_stmt* st) {
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return rc == SQLITE_DONE ? SQLITE_OK : (rc == SQLITE_ROW ? SQLITE_OK : sqlite3_extended_errcode(_db));
}

bool SqliteStore::Prepare(const char* sql, sqlite3_stmt*& st) {
    return sqlite3_prepare_v3(_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) == SQLITE_OK;
}

int SqliteStore::ExecCode(const char* sql) {
    return sqlite3_exec(_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? SQLITE_OK
                                                                          : sqlite3_extended_errcode(_db);
}

int SqliteStore::QueryInt(const char* sql, int& out) {
    std::optional<int64_t> v;
    const int rc = QueryInt64On(_db, sql, v);
    if (v) out = static_cast<int>(*v);
    return rc;
}

int SqliteStore::QueryText(const char* sql, std::string& out) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(_db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) out = ColumnBytes(st, 0);
    sqlite3_finalize(st);
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void SqliteStore::Close() {
    for (sqlite3_stmt** st : {&_upsert, &_delete, &_deleteAll, &_setSum}) {
        sqlite3_finalize(*st);
        *st = nullptr;
    }
    if (_db) sqlite3_close(_db);
    _db = nullptr;
}

}  // namespace sqlite_file

std::unique_ptr<KeyValueStore> OpenSqliteStore(const std::string& path, StoreJournal journal,
                                               std::string* inUse) {
    auto store = std::make_unique<sqlite_file::SqliteStore>(path, journal, inUse != nullptr);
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
