// Opening a save: the file checked for ours and sound, a journal of another save set aside, a
// bad file moved aside and the last good copy put in its place, a read-only save played from
// memory; and the last good copy taken. sqlite_store.cpp says what each failure costs the player.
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

namespace hive::sqlite_file {

namespace fs = std::filesystem;

void SqliteStore::KeepGoodCopy() {
    if (!_db || _failing) return;
    _goodCopyAt = std::chrono::steady_clock::now();
    const std::string good = _path + ".last-good";
    const std::string partial = good + ".partial";
    std::error_code ec;
    fs::remove(partial, ec);
    sqlite3* copy = nullptr;
    bool ok = sqlite3_open_v2(partial.c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
              SQLITE_OK;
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

void SqliteStore::Open() {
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
        Log::Error("the save file " + _path + " is not a readable save (" + _damage + "); it was moved to " +
                   aside + " and a new save was started");
    KeepGoodCopy();
}

void SqliteStore::ResetContents() {
    _mem = MemoryStore();
    _rowHashes.clear();
    _rowSum = 0;
}

std::optional<int64_t> SqliteStore::SaveIdWithoutJournal() {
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

bool SqliteStore::SetJournalAside() {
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

std::string SqliteStore::RestoreGoodCopy() {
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

bool SqliteStore::MoveAside(std::string& aside, const std::string& problem) {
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

bool SqliteStore::LoadReadOnly() {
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

std::string SqliteStore::FileUri(const std::string& path) {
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

bool SqliteStore::IsReadOnlyCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM ||
           primary == SQLITE_IOERR || primary == SQLITE_AUTH;
}

OpenOutcome SqliteStore::TryOpen(std::string& problem) {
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
        rc = HasMetaTable(_db) ? QueryInt64On(_db, "SELECT value FROM kv_meta WHERE name = 'save id'", seen)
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
    if (fresh && _journal == StoreJournal::Memory && (rc = ExecCode("PRAGMA page_size=1024")) != SQLITE_OK)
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
    if ((rc = QueryText(wal ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=MEMORY", mode)) != SQLITE_OK)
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
        Log::Warn("the save file " + _path + " uses the " + mode + " journal: this file system has no WAL");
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
    if (!Prepare("INSERT OR REPLACE INTO kv(key, type, ivalue, svalue) VALUES(?1, ?2, ?3, ?4)", _upsert) ||
        !Prepare("DELETE FROM kv WHERE key = ?1", _delete) || !Prepare("DELETE FROM kv", _deleteAll) ||
        !Prepare("INSERT OR REPLACE INTO kv_meta(name, value) VALUES('checksum', ?1)", _setSum))
        return Failed(sqlite3_extended_errcode(_db), "cannot use " + _path, problem);
    sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    // Opening may wait for another program; a frame's commit hardly does (it tries again later).
    sqlite3_busy_timeout(_db, 0);
    return OpenOutcome::Ready;
}

std::string SqliteStore::MetaSetup() {
    std::random_device entropy;
    const int64_t id = static_cast<int64_t>(((static_cast<uint64_t>(entropy()) << 32) ^ entropy()) >> 1);
    const int64_t sum = static_cast<int64_t>(_rowSum + VersionHash(kSchemaVersion));
    return "CREATE TABLE kv_meta(name TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;"
           "INSERT INTO kv_meta VALUES('save id', " +
           std::to_string(id) + "), ('checksum', " + std::to_string(sum) + ");";
}

bool SqliteStore::RowsSumAs(int version) {
    if (!HasMetaTable(_db)) return false;
    std::optional<int64_t> stored;
    uint64_t sum = 0;
    return QueryInt64On(_db, "SELECT value FROM kv_meta WHERE name = 'checksum'", stored) == SQLITE_OK &&
           stored &&
           ScanRows(_db, [&](sqlite3_stmt*, const RawRow&, uint64_t h) { sum += h; }) == SQLITE_OK &&
           static_cast<uint64_t>(*stored) == sum + VersionHash(version);
}

OpenOutcome SqliteStore::Failed(int rc, const std::string& what, std::string& problem) {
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

int SqliteStore::LoadAll() {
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

void SqliteStore::GoInMemory(const std::string& why, const std::string& reason) {
    Close();
    _memoryReason = reason;
    if (!_warned) Log::Error(why + "; the game goes on, but progress is kept in memory only");
    _warned = true;
}

}  // namespace hive::sqlite_file
