// The SQLite store: one file in WAL mode, one table of typed values, every change of a
// frame written in one transaction at commit. Reads never touch SQLite: the whole store
// lives in a MemoryStore that also tracks what changed since the last commit.
//
// File layout (schema version 1, application id "HIVE"):
//   kv(key TEXT PRIMARY KEY, type INTEGER, ivalue INTEGER, svalue TEXT) WITHOUT ROWID
//   type 0: ivalue is the int32 value; 1: ivalue is the float's 32-bit pattern (so every
//   float reads back bit for bit, -0, denormals, infinities and NaN payloads included);
//   2: svalue is the string (its exact bytes: embedded NULs survive).
//
// Durability: synchronous=NORMAL. In WAL mode that never corrupts the file and loses
// nothing when the game itself crashes or is killed; only a power cut can roll back the
// last few commits. FULL would fsync on every commit, and the flower zones commit after
// nearly every piece a bee takes: a flash fsync per frame on the main thread shows as
// stutter, which is a worse trade than a power cut costing a few seconds of play.
//
// Keys and values only ever reach SQLite as bound parameters of prepared statements.
//
// Failures, and what they cost the player:
//   - a file that is not a store of ours (garbage, a damaged file, another program's
//     database, or one of ours whose rows fail SQLite's integrity check) is renamed aside as
//     "<file>.corrupt-<local time>" and a fresh store starts;
//   - a save that can be read but not written (a read-only file, folder or mount) is loaded
//     and played from memory, leaving the file exactly as it is, saying so once;
//   - anything else that stops us reading or writing (no folder, the file busy in another
//     process, a save written by a newer build) leaves the file as it is and runs from memory,
//     with whatever could be read, saying so once;
//   - a commit that fails during play (the disk full, the save locked by another program)
//     keeps its changes: they are written with a later commit, once the space is back or the
//     lock released. A commit never waits for a lock: a frame must not stall on another
//     program. Only the last commit, at exit, waits a little for one.
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/log.h"
#include "platform/store/memory_store.h"

namespace hive {

namespace fs = std::filesystem;

namespace {

constexpr int kApplicationId = 0x48495645;  // "HIVE"
constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 2000;
// After a failed commit, the next attempt waits this long: a full disk is not retried every frame.
constexpr auto kRetryAfter = std::chrono::seconds(1);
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

// How an attempt to open the file ended.
enum class OpenOutcome {
    Ready,      // reading and writing
    NotAStore,  // the file is not ours: move it aside and start afresh
    Unusable,   // cannot use it now: run from memory, leave the file alone
};

bool IsNotAStoreCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

class SqliteStore : public KeyValueStore {
  public:
    SqliteStore(std::string path, StoreJournal journal) : _path(std::move(path)), _journal(journal) {
        Open();
    }
    ~SqliteStore() override {
        if (_db) {
            // The last chance to write: worth a short wait for another program's lock.
            sqlite3_busy_timeout(_db, kBusyTimeoutMs);
            _retryAt = {};
            Commit();
        }
        Close();
    }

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

    void Commit() override {
        if (!_db) {
            _mem.ClearChanges();
            return;
        }
        if (_mem.changedKeys().empty() && !_mem.allDeleted()) return;
        if (_failing && std::chrono::steady_clock::now() < _retryAt) return;
        bool ok = Exec("BEGIN IMMEDIATE");
        if (ok && _mem.allDeleted()) ok = Run(_deleteAll);
        for (auto key = _mem.changedKeys().begin(); ok && key != _mem.changedKeys().end(); ++key) {
            auto it = _mem.values().find(*key);
            ok = it == _mem.values().end() ? Delete(*key) : Write(*key, it->second);
        }
        if (ok) ok = Exec("COMMIT");
        if (!ok) {
            const std::string why = sqlite3_errmsg(_db);
            // A failed COMMIT can leave the transaction open; a failed statement always does.
            if (!sqlite3_get_autocommit(_db)) sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
            // The changes stay marked: the next attempt writes them along with whatever comes.
            _retryAt = std::chrono::steady_clock::now() + kRetryAfter;
            if (!_failing)
                Log::Error("cannot write the save file " + _path + " (" + why +
                           "); the game goes on and keeps trying to save");
            _failing = true;
            return;
        }
        if (_failing) Log::Info("the save file " + _path + " is written again");
        _failing = false;
        _mem.ClearChanges();
    }

  private:
    void Open() {
        // SQLite reads these two as "a temporary database", which would look saved and never be.
        if (_path.empty() || _path == ":memory:") {
            GoInMemory("no save file was given (\"" + _path + "\")");
            return;
        }
        std::error_code ec;
        const fs::path file(_path);
        if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
        if (ec) {
            GoInMemory("cannot create the folder of the save file " + _path + " (" + ec.message() + ")");
            return;
        }
        std::string problem;
        const OpenOutcome outcome = TryOpen(problem);
        if (outcome == OpenOutcome::Ready) return;
        if (outcome == OpenOutcome::Unusable) {
            // A save in a folder or on a mount that cannot be written still plays, from memory.
            if (_mem.values().empty() && IsReadOnlyCode(_failure) && Exists(_path) && LoadReadOnly())
                problem = "the save file " + _path +
                          " lies in a folder or on a disk that cannot be written; it was loaded";
            GoInMemory(problem);
            return;
        }
        Close();
        _mem = MemoryStore();
        std::string aside;
        if (!MoveAside(aside, problem)) return;
        if (TryOpen(problem) != OpenOutcome::Ready)
            GoInMemory("cannot start a new save file at " + _path + " (" + problem + ")");
    }

    // The unreadable file and its WAL companions go aside together, under a name that no
    // earlier move used: a second bad file in the same second must not replace the first.
    bool MoveAside(std::string& aside, const std::string& problem) {
        const std::string base = _path + ".corrupt-" + LocalTimestamp();
        aside = base;
        for (int n = 2; Exists(aside) || Exists(aside + "-wal") || Exists(aside + "-shm"); ++n)
            aside = base + "-" + std::to_string(n);
        std::error_code ec;
        fs::rename(_path, aside, ec);
        if (ec) {
            GoInMemory("the save file " + _path + " is not a readable save (" + problem +
                       ") and cannot be moved aside (" + ec.message() + ")");
            return false;
        }
        // A WAL left next to the new file would be replayed into it, so it must go too.
        if (Exists(_path + "-wal")) {
            fs::rename(_path + "-wal", aside + "-wal", ec);
            if (ec) {
                GoInMemory("the save file " + _path + " was moved to " + aside + " but its journal " + _path +
                           "-wal cannot be moved (" + ec.message() + ")");
                return false;
            }
        }
        // The shared-memory index holds no data and is rebuilt; moving it is only tidiness.
        if (Exists(_path + "-shm")) fs::rename(_path + "-shm", aside + "-shm", ec);
        Log::Error("the save file " + _path + " is not a readable save (" + problem + "); it was moved to " +
                   aside + " and a new save was started");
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
                _mem = MemoryStore();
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

        int appId = 0, version = 0, tables = 0;
        if ((rc = QueryInt("PRAGMA application_id", appId)) != SQLITE_OK ||
            (rc = QueryInt("PRAGMA user_version", version)) != SQLITE_OK ||
            (rc = QueryInt("SELECT count(*) FROM sqlite_master", tables)) != SQLITE_OK)
            return Failed(rc, "cannot read " + _path, problem);

        const bool fresh = appId == 0 && tables == 0;
        if (!fresh) {
            if (appId != kApplicationId) {
                problem = "it is a database of another program";
                return OpenOutcome::NotAStore;
            }
            if (version > kSchemaVersion) {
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
                _mem = MemoryStore();
                return Failed(rc, "cannot read " + _path, problem);
            }
        }

        // From here on the progress is in memory: a file we cannot write still plays on from it.
        if (sqlite3_db_readonly(_db, "main") == 1) {
            _failure = SQLITE_READONLY;
            problem = "the save file " + _path + " is read-only";
            Close();
            return OpenOutcome::Unusable;
        }
        std::string mode;
        // Leaving WAL (a save written before the browser's store kept its journal in memory)
        // checkpoints the log into the file and removes it.
        const bool wal = _journal == StoreJournal::Wal;
        if ((rc = QueryText(wal ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=MEMORY", mode)) !=
            SQLITE_OK)
            return Failed(rc, "cannot write " + _path, problem);
        // A file system in memory has nothing to sync: its copy is taken between commits.
        if (!Exec(wal ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=OFF"))
            return Failed(sqlite3_extended_errcode(_db), "cannot write " + _path, problem);
        if (!wal && mode != "memory") {
            Log::Warn("the save file " + _path + " uses the " + mode + " journal, not one in memory");
        } else if (wal && mode != "wal") {
            // Some file systems cannot share memory between processes; a rollback journal
            // still makes every commit all-or-nothing, only slower.
            Log::Warn("the save file " + _path + " uses the " + mode +
                      " journal: this file system has no WAL");
        }
        if (fresh) {
            const std::string setup =
                "BEGIN IMMEDIATE;"
                "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
                "ivalue INTEGER, svalue TEXT) WITHOUT ROWID;"
                "PRAGMA application_id=" +
                std::to_string(kApplicationId) +
                ";"
                "PRAGMA user_version=" +
                std::to_string(kSchemaVersion) +
                ";"
                "COMMIT;";
            if (!Exec(setup.c_str())) {
                rc = sqlite3_extended_errcode(_db);
                if (!sqlite3_get_autocommit(_db)) sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
                return Failed(rc, "cannot write " + _path, problem);
            }
        }
        if (!Prepare("INSERT OR REPLACE INTO kv(key, type, ivalue, svalue) VALUES(?1, ?2, ?3, ?4)",
                     _upsert) ||
            !Prepare("DELETE FROM kv WHERE key = ?1", _delete) || !Prepare("DELETE FROM kv", _deleteAll))
            return Failed(sqlite3_extended_errcode(_db), "cannot use " + _path, problem);
        // Opening may wait for another program; a frame's commit never does (it tries again later).
        sqlite3_busy_timeout(_db, 0);
        return OpenOutcome::Ready;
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
            problem = "the save file " + _path +
                      " is in use by another program (perhaps a second copy of the game)";
        } else {
            problem = what + " (" + (_db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc)) + ")";
        }
        Close();
        return OpenOutcome::Unusable;
    }

    int LoadAll() {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(_db, "SELECT key, type, ivalue, svalue FROM kv", -1, &st, nullptr);
        if (rc != SQLITE_OK) {
            // Our id and version but no table of ours: the file was damaged.
            return (rc & 0xff) == SQLITE_ERROR ? SQLITE_CORRUPT : rc;
        }
        int skipped = 0;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const std::string key = ColumnBytes(st, 0);
            const int type = sqlite3_column_int(st, 1);
            const sqlite3_int64 iv = sqlite3_column_int64(st, 2);
            if (sqlite3_column_type(st, 0) == SQLITE_NULL) {
                ++skipped;
            } else if (type == kInt && iv >= INT32_MIN && iv <= INT32_MAX) {
                _mem.Preload(key, static_cast<int32_t>(iv));
            } else if (type == kFloat && iv >= 0 && iv <= UINT32_MAX) {
                const uint32_t bits = static_cast<uint32_t>(iv);
                float f;
                std::memcpy(&f, &bits, sizeof f);
                _mem.Preload(key, f);
            } else if (type == kString) {
                _mem.Preload(key, ColumnBytes(st, 3));
            } else {
                ++skipped;
            }
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) return rc;
        // One odd row must not cost the player the rest of the save; it is kept in the file.
        if (skipped > 0)
            Log::Warn(Str("the save file ", _path, " has ", skipped,
                          " entries that cannot be read; they were skipped"));
        return SQLITE_OK;
    }

    static std::string ColumnBytes(sqlite3_stmt* st, int column) {
        const void* p = sqlite3_column_blob(st, column);
        const int n = sqlite3_column_bytes(st, column);
        return p && n > 0 ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
    }

    bool Write(const std::string& key, const MemoryStore::Value& v) {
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
        return ok && Run(_upsert);
    }

    bool Delete(const std::string& key) { return BindText(_delete, 1, key) && Run(_delete); }

    static bool BindText(sqlite3_stmt* st, int index, const std::string& text) {
        return sqlite3_bind_text64(st, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) ==
               SQLITE_OK;
    }

    // Steps a write statement once and makes it ready for the next use.
    bool Run(sqlite3_stmt* st) {
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return rc == SQLITE_DONE;
    }

    bool Prepare(const char* sql, sqlite3_stmt*& st) {
        return sqlite3_prepare_v3(_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) == SQLITE_OK;
    }

    bool Exec(const char* sql) { return sqlite3_exec(_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    // Runs a one-row query; returns the SQLite code of the failure, SQLITE_OK when it ran.
    int QueryInt(const char* sql, int& out) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(_db, sql, -1, &st, nullptr);
        if (rc != SQLITE_OK) return rc;
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) out = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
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
        for (sqlite3_stmt** st : {&_upsert, &_delete, &_deleteAll}) {
            sqlite3_finalize(*st);
            *st = nullptr;
        }
        if (_db) sqlite3_close(_db);
        _db = nullptr;
    }

    void GoInMemory(const std::string& why) {
        Close();
        if (!_warned) Log::Error(why + "; the game goes on, but progress is kept in memory only");
        _warned = true;
    }

    std::string _path;
    StoreJournal _journal = StoreJournal::Wal;
    sqlite3* _db = nullptr;
    sqlite3_stmt* _upsert = nullptr;
    sqlite3_stmt* _delete = nullptr;
    sqlite3_stmt* _deleteAll = nullptr;
    MemoryStore _mem;
    bool _warned = false;
    int _failure = SQLITE_OK;  // why the last attempt to open failed
    bool _failing = false;     // the last commit failed; its changes wait for the next attempt
    std::chrono::steady_clock::time_point _retryAt;
};

}  // namespace

std::unique_ptr<KeyValueStore> OpenSqliteStore(const std::string& path, StoreJournal journal) {
    return std::make_unique<SqliteStore>(path, journal);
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
