#pragma once
// A folder of the browser's file system kept in IndexedDB, where the save lives. Load()
// mounts it, asks the browser to keep it (persistent storage) and copies what IndexedDB
// holds into memory before the game starts; Flush() writes the folder's files back, whole,
// in one IndexedDB transaction made at once (the first one reconciles the folder, removing
// what is gone). Writing back copies whole files, so the game throttles it (FlushIfDue).
#include <functional>
#include <string>

namespace hive {

class PersistentFolder {
  public:
    explicit PersistentFolder(std::string path) : _path(std::move(path)) {}

    // Mounts the folder and loads it; `ready(ok)` runs once it is loaded (false: IndexedDB is
    // not available, as in some private windows, and the folder lives in memory only).
    void Load(std::function<void(bool)> ready);
    // Writes the folder to IndexedDB now (or, while the first reconcile runs, when it ends).
    void Flush();
    // Flushes when `minSeconds` have passed since the last flush started; true if it did.
    bool FlushIfDue(double nowSeconds, double minSeconds);

    const std::string& path() const { return _path; }
    int flushesDone() const { return _flushesDone; }

    // From the browser's callbacks.
    void Loaded(bool ok);
    void Flushed(bool ok);

  private:
    std::string _path;
    std::function<void(bool)> _ready;
    int _inFlight = 0;    // flushes written but not yet confirmed
    bool _whole = false;  // the one in flight reconciles the whole folder
    bool _again = false;  // asked for while a reconcile ran
    double _lastFlush = -1e9;
    int _flushesDone = 0;
    bool _warned = false;
};

}  // namespace hive
