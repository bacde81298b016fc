#pragma once
// What the SQLite store knows of its file apart from the store itself: the format's constants,
// the row checksum, the texts of failures and a few one-row queries. Only the store's own
// sources (sqlite_store*.cpp) include it; the rest of the engine knows the store by
// key_value_store.h.
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/store/memory_store.h"

namespace hive::sqlite_file {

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

std::string LocalTimestamp();

bool Exists(const std::string& path);

// "3 minutes ago", for the line that says which copy was kept.
std::string AgeOf(const std::string& path);

// The row checksum: a strong 64-bit hash per row, summed, so that a commit updates it from the
// rows it changes alone and the order rows are read in does not matter.
uint64_t Mix(uint64_t x);

uint64_t HashBytes(uint64_t h, const void* data, size_t size);

// A row as the file holds it; a null column hashes unlike any value.
struct RawRow {
    const std::string* key;
    int64_t type;
    std::optional<int64_t> ivalue;
    const std::string* svalue;  // null: a NULL column
};

uint64_t RowHash(const RawRow& row);

uint64_t VersionHash(int version);

uint64_t ValueHash(const std::string& key, const MemoryStore::Value& v);

// How an attempt to open the file ended.
enum class OpenOutcome {
    Ready,           // reading and writing
    NotAStore,       // the file is not ours, or damaged: move it aside
    ForeignJournal,  // the write-ahead log beside it belongs to another save
    Unusable,        // cannot use it now: run from memory, leave the file alone
};

bool IsNotAStoreCode(int rc);

// What a player reads in the notice while commits fail.
std::string WhyNotWritten(int rc, const char* message);

int QueryInt64On(sqlite3* db, const char* sql, std::optional<int64_t>& out);

bool HasMetaTable(sqlite3* db);

std::string ColumnBytes(sqlite3_stmt* st, int column);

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
bool IsSoundCopy(sqlite3* db, int& level);

}  // namespace hive::sqlite_file
