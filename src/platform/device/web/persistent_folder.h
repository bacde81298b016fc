#pragma once
// A folder of the browser's file system kept in IndexedDB, where the save lives. Load()
// mounts it, asks the browser to keep it (persistent storage) and copies what IndexedDB
// holds into memory before the game starts; Flush()
// writes the folder back. Writing back copies whole files, so it is throttled: at most one
// flush runs at a time, and one asked for meanwhile runs when that one ends.
#include <functional>
#include <string>

namespace hive {

class PersistentFolder {
  public:
    explicit PersistentFolder(std::string path) : _path(std::move(path)) {}

    // Mounts the folder and loads it; `ready(ok)` runs once it is loaded (false: IndexedDB is
    // not available, as in some private windows, and the folder lives in memory only).
    void Load(std::function<void(bool)> ready);
    // Writes the folder to IndexedDB now (or as soon as the flush in progress ends).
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
    bool _flushing = false;
    bool _again = false;
    double _lastFlush = -1e9;
    int _flushesDone = 0;
    bool _warned = false;
};

}  // namespace hive
