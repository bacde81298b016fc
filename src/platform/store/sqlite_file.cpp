#include "platform/store/sqlite_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace hive::sqlite_file {

namespace fs = std::filesystem;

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

bool IsNotAStoreCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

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

}  // namespace hive::sqlite_file
