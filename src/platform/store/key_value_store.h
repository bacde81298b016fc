#pragma once
// The persistent key-value store: integers, floats and strings under string keys.
// Reads are served from memory; the engine commits every change of a frame at its
// end (and at exit), so a crash loses at most the last frame and never half of one.
#include <cstdint>
#include <memory>
#include <string>

namespace hive {

class KeyValueStore {
  public:
    virtual ~KeyValueStore() = default;
    virtual bool HasKey(const std::string& key) const = 0;
    // Absent keys and keys holding another type read as 0, 0.0f or "".
    virtual int32_t GetInt(const std::string& key) const = 0;
    virtual float GetFloat(const std::string& key) const = 0;
    virtual std::string GetString(const std::string& key) const = 0;
    // A key holds one type: setting replaces type and value.
    virtual void SetInt(const std::string& key, int32_t value) = 0;
    virtual void SetFloat(const std::string& key, float value) = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    virtual void DeleteAll() = 0;
    // Writes every change since the last commit in one transaction. The engine calls it at
    // the end of every frame and at exit; a frame with no change writes nothing.
    virtual void Commit() = 0;
    // True when nothing reaches a disk (memory store, or a location that cannot be written).
    virtual bool InMemoryOnly() const = 0;
};

std::unique_ptr<KeyValueStore> MakeMemoryStore();
// Never fails: a file that is not a readable store (garbage, damaged, another program's
// database) is renamed aside ("save.db.corrupt-20261223-021500") with one clear message and
// a fresh store is made; an unwritable location, a save held by another process or one
// written by a newer build keeps the game running in memory, leaves the file untouched and
// says so once. Details and the file layout: sqlite_store.cpp.
//
// `journal` says how commits are kept all-or-nothing. Wal suits a file on a disk. Memory suits a
// file system kept in memory and copied elsewhere whole between frames (the browser's): the
// file alone is the save after every commit, no log grows beside it, and a copy of the folder
// writes about the size of the store, not of its history.
enum class StoreJournal { Wal, Memory };
std::unique_ptr<KeyValueStore> OpenSqliteStore(const std::string& path,
                                               StoreJournal journal = StoreJournal::Wal);
// $XDG_DATA_HOME/hive-isles/save.db, else $HOME/.local/share/hive-isles/save.db (the folders
// are made when the store is opened).
std::string DefaultSavePath();

}  // namespace hive
