#pragma once
// The persistent key-value store: integers, floats and strings under string keys.
// Reads are served from memory; the engine commits every change of a frame at its
// end (and at exit), so a crash loses at most the last frame and never half of one.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hive {

// One key of a store with its value: what copying a whole store (a recording's starting save,
// a comparison after a replay) reads.
struct StoreEntry {
    enum Type : uint8_t { Int = 0, Float = 1, String = 2 };
    std::string key;
    Type type = Int;
    int32_t intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    bool operator==(const StoreEntry&) const = default;
};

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

    // Whether the file holds every change made so far: false while commits fail, and once a
    // change was made that nothing will write (a store that keeps nothing on a disk).
    virtual bool Saved() const { return !InMemoryOnly(); }
    // Why progress is not reaching the disk now, in a few words a player can read; empty while
    // it is.
    virtual std::string NotSavingReason() const {
        return InMemoryOnly() ? "progress is kept in memory only" : std::string();
    }
    // The last commit before the program ends: keeps trying for up to `seconds` (waiting for a
    // lock, emptying the journal to make room) and says whether everything is saved.
    virtual bool CommitAtExit(double seconds) {
        (void)seconds;
        Commit();
        return Saved();
    }
    // Takes a verified copy of the save to fall back on should the file be damaged later. The
    // engine asks after the first frame of every scene (an island change wipes the store then).
    virtual void KeepGoodCopy() {}
    // Every key with its value, in key order, as the game reads them now (committed or not).
    // False when this store cannot list its keys.
    virtual bool ListEntries(std::vector<StoreEntry>& out) const {
        out.clear();
        return false;
    }
};

std::unique_ptr<KeyValueStore> MakeMemoryStore();
// Never fails: a file that is not a readable store (garbage, damaged, another program's
// database, rows that fail their checksum) is renamed aside ("save.db.corrupt-20261223-021500")
// with one clear message, and the last good copy ("save.db.last-good") takes its place, or a
// fresh store is made where there is none; an unwritable location, a save held by another process or one
// written by a newer build keeps the game running in memory, leaves the file untouched and
// says so once. Details and the file layout: sqlite_store.cpp.
//
// `journal` says how commits are kept all-or-nothing. Wal suits a file on a disk. Memory suits a
// file system kept in memory and copied elsewhere whole between frames (the browser's): the
// file alone is the save after every commit, no log grows beside it, and a copy of the folder
// writes about the size of the store, not of its history.
enum class StoreJournal { Wal, Memory };
//
// One game per save: while a store is open on a path, another process's store on it is refused
// at once. With `inUse` given, that refusal returns null and says why there; without, the
// second store plays from memory and says so.
std::unique_ptr<KeyValueStore> OpenSqliteStore(const std::string& path,
                                               StoreJournal journal = StoreJournal::Wal,
                                               std::string* inUse = nullptr);
// $XDG_DATA_HOME/hive-isles/save.db, else $HOME/.local/share/hive-isles/save.db (the folders
// are made when the store is opened).
std::string DefaultSavePath();

}  // namespace hive
