#pragma once
// One game per save: an advisory lock on "<save>.lock", held for as long as the store is open.
// SQLite's own locks are taken per transaction and cannot say "another copy of the game plays
// on this save"; two copies writing one file in turn would each replay the other's log over its
// own. The lock is an flock on a file of its own, never on the save: SQLite's POSIX locks on the
// save would be dropped by the first close of any other descriptor of it in this process.
// A killed process loses the lock with its descriptors, so a crash never leaves it held.
#include <string>

namespace hive {

class SaveLock {
  public:
    enum class Outcome {
        Held,      // this store alone plays on the save
        InUse,     // another process holds it
        Unlocked,  // no lock file can be made or opened here (a read-only place): nothing to guard
    };

    SaveLock() = default;
    ~SaveLock() { Release(); }
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

    // Never waits.
    Outcome Take(const std::string& savePath);
    void Release();

  private:
    int _fd = -1;
};

}  // namespace hive
