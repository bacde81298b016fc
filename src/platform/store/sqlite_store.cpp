// The SQLite store: one file in WAL mode, a table of typed values, every change of a
// frame written in one transaction at commit. Keys and values only ever reach SQLite
// as bound parameters.
#include <sqlite3.h>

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
enum ValueType { kInt = 0, kFloat = 1, kString = 2 };

std::string Timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

class SqliteStore : public KeyValueStore {
public:
    explicit SqliteStore(std::string path) : _path(std::move(path)) { Open(); }
    ~SqliteStore() override {
        Commit();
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
        bool ok = Exec("BEGIN IMMEDIATE");
        if (ok && _mem.allDeleted()) ok = Exec("DELETE FROM kv");
        for (const std::string& key : _mem.changedKeys()) {
            if (!ok) break;
            auto it = _mem.values().find(key);
            ok = it == _mem.values().end() ? Delete(key) : Write(key, it->second);
        }
        if (ok) ok = Exec("COMMIT");
        if (!ok) {
            const std::string why = sqlite3_errmsg(_db);
            sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
            GoInMemory("cannot write the save file " + _path + " (" + why + ")");
            return;
        }
        _mem.ClearChanges();
    }

private:
    void Open() {
        std::error_code ec;
        const fs::path file(_path);
        if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
        if (ec) {
            GoInMemory("cannot create the folder of the save file " + _path + " (" + ec.message() + ")");
            return;
        }
        std::string problem;
        if (TryOpen(problem)) return;
        if (_db == nullptr && problem.rfind("cannot open", 0) == 0) {
            GoInMemory(problem);
            return;
        }
        // The file is there but is not a store of ours: keep it, aside, and start afresh.
        Close();
        const std::string aside = _path + ".corrupt-" + Timestamp();
        fs::rename(file, aside, ec);
        if (ec) {
            GoInMemory("the save file " + _path + " is not readable (" + problem + ") and cannot be moved aside (" +
                       ec.message() + ")");
            return;
        }
        for (const char* suffix : {"-wal", "-shm"}) fs::rename(_path + suffix, aside + suffix, ec);
        Log::Error("the save file " + _path + " is not readable (" + problem + "); it was moved to " + aside +
                   " and a new save was started");
        if (!TryOpen(problem)) {
            Close();
            GoInMemory("cannot start a new save file at " + _path + " (" + problem + ")");
        }
    }

    bool TryOpen(std::string& problem) {
        if (sqlite3_open_v2(_path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            problem = std::string("cannot open ") + _path + " (" + (_db ? sqlite3_errmsg(_db) : "out of memory") + ")";
            Close();
            return false;
        }
        sqlite3_busy_timeout(_db, 2000);
        int appId = 0, tables = 0;
        if (!QueryInt("PRAGMA application_id", appId) ||
            !QueryInt("SELECT count(*) FROM sqlite_master", tables)) {
            problem = sqlite3_errmsg(_db);
            return false;
        }
        if (appId != kApplicationId && tables > 0) {
            problem = "it belongs to another program";
            return false;
        }
        if (!Exec("PRAGMA journal_mode=WAL") || !Exec("PRAGMA synchronous=NORMAL")) {
            problem = sqlite3_errmsg(_db);
            // A read-only location shows up here.
            Close();
            problem = "cannot open " + _path + " for writing (" + problem + ")";
            return false;
        }
        if (tables == 0) {
            const std::string setup = "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
                                      "ivalue INTEGER, svalue TEXT) WITHOUT ROWID;"
                                      "PRAGMA application_id=" + std::to_string(kApplicationId) + ";"
                                      "PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";";
            if (!Exec(setup.c_str())) {
                problem = sqlite3_errmsg(_db);
                Close();
                problem = "cannot open " + _path + " for writing (" + problem + ")";
                return false;
            }
        }
        return LoadAll(problem);
    }

    bool LoadAll(std::string& problem) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(_db, "SELECT key, type, ivalue, svalue FROM kv", -1, &st, nullptr) != SQLITE_OK) {
            problem = sqlite3_errmsg(_db);
            return false;
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const unsigned char* k = sqlite3_column_text(st, 0);
            if (!k) continue;
            std::string key(reinterpret_cast<const char*>(k), static_cast<size_t>(sqlite3_column_bytes(st, 0)));
            const int type = sqlite3_column_int(st, 1);
            const int64_t iv = sqlite3_column_int64(st, 2);
            if (type == kInt) {
                _mem.Preload(key, static_cast<int32_t>(iv));
            } else if (type == kFloat) {
                const uint32_t bits = static_cast<uint32_t>(iv);
                float f;
                std::memcpy(&f, &bits, sizeof f);
                _mem.Preload(key, f);
            } else if (type == kString) {
                const unsigned char* s = sqlite3_column_text(st, 3);
                _mem.Preload(key, s ? std::string(reinterpret_cast<const char*>(s),
                                                  static_cast<size_t>(sqlite3_column_bytes(st, 3)))
                                    : std::string());
            }
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) {
            problem = sqlite3_errmsg(_db);
            return false;
        }
        return true;
    }

    bool Write(const std::string& key, const MemoryStore::Value& v) {
        if (!_insert && sqlite3_prepare_v2(_db, "INSERT OR REPLACE INTO kv(key, type, ivalue, svalue) VALUES(?, ?, ?, ?)",
                                           -1, &_insert, nullptr) != SQLITE_OK)
            return false;
        sqlite3_reset(_insert);
        sqlite3_clear_bindings(_insert);
        sqlite3_bind_text(_insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (const int32_t* i = std::get_if<int32_t>(&v)) {
            sqlite3_bind_int(_insert, 2, kInt);
            sqlite3_bind_int64(_insert, 3, *i);
        } else if (const float* f = std::get_if<float>(&v)) {
            uint32_t bits;
            std::memcpy(&bits, f, sizeof bits);  // bit for bit, -0 and NaN payloads included
            sqlite3_bind_int(_insert, 2, kFloat);
            sqlite3_bind_int64(_insert, 3, bits);
        } else {
            const std::string& s = std::get<std::string>(v);
            sqlite3_bind_int(_insert, 2, kString);
            sqlite3_bind_text(_insert, 4, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        }
        return sqlite3_step(_insert) == SQLITE_DONE;
    }

    bool Delete(const std::string& key) {
        if (!_delete && sqlite3_prepare_v2(_db, "DELETE FROM kv WHERE key = ?", -1, &_delete, nullptr) != SQLITE_OK)
            return false;
        sqlite3_reset(_delete);
        sqlite3_bind_text(_delete, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        return sqlite3_step(_delete) == SQLITE_DONE;
    }

    bool Exec(const char* sql) { return sqlite3_exec(_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    bool QueryInt(const char* sql, int& out) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(_db, sql, -1, &st, nullptr) != SQLITE_OK) return false;
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) out = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return rc == SQLITE_ROW || rc == SQLITE_DONE;
    }

    void Close() {
        if (_insert) sqlite3_finalize(_insert);
        if (_delete) sqlite3_finalize(_delete);
        _insert = _delete = nullptr;
        if (_db) sqlite3_close(_db);
        _db = nullptr;
    }

    void GoInMemory(const std::string& why) {
        Close();
        if (!_warned) Log::Error(why + "; the game goes on, but progress is kept in memory only");
        _warned = true;
    }

    std::string _path;
    sqlite3* _db = nullptr;
    sqlite3_stmt* _insert = nullptr;
    sqlite3_stmt* _delete = nullptr;
    MemoryStore _mem;
    bool _warned = false;
};

}  // namespace

std::unique_ptr<KeyValueStore> OpenSqliteStore(const std::string& path) { return std::make_unique<SqliteStore>(path); }

std::string DefaultSavePath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/hive-isles/save.db";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/share/hive-isles/save.db";
    return "hive-isles-save.db";
}

}  // namespace hive
