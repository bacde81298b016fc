#include "platform/device/web/persistent_folder.h"

#include <emscripten/emscripten.h>

#include "platform/log.h"

namespace hive {

namespace {
// clang-format off
EM_JS(void, hive_folder_load, (const char* pathPtr, PersistentFolder* folder), {
    var path = UTF8ToString(pathPtr);
    var done = function(ok) { Module._hive_folder_loaded(folder, ok ? 1 : 0); };
    try {
        try { FS.mkdir(path); } catch (e) { /* already there */ }
        FS.mount(IDBFS, {}, path);
    } catch (e) {
        console.warn('hive-isles: cannot mount ' + path + ': ' + e);
        setTimeout(function() { done(false); }, 0);
        return;
    }
    FS.syncfs(true, function(error) {
        if (error) console.warn('hive-isles: cannot load ' + path + ' from IndexedDB: ' + error);
        done(!error);
    });
    // Without this the browser may clear the save when it runs short of room. Browsers answer
    // by their own rules (Firefox may ask the player); the game plays on either way.
    if (navigator.storage && navigator.storage.persist) {
        navigator.storage.persisted().then(function(already) {
            return already || navigator.storage.persist();
        }).then(function(kept) {
            console.info('hive-isles: info: web: the browser ' + (kept ? 'keeps the save for good'
                : 'may clear the save when it runs short of room'));
        }, function() {});
    }
});

// The first flush reconciles the whole folder with IndexedDB (files gone from it go from there
// too). Later ones put the folder's files, in the form the mount reads back, in one
// transaction made at once: a reconcile first reads what IndexedDB holds and only then writes,
// while a transaction made in the frame of a purchase is on its way before that frame ends,
// and a tab closed a moment later still keeps it.
EM_JS(void, hive_folder_flush, (const char* pathPtr, PersistentFolder* folder, int whole), {
    var path = UTF8ToString(pathPtr);
    var done = function(error) {
        if (error) console.warn('hive-isles: cannot write the save to IndexedDB: ' + error);
        Module._hive_folder_flushed(folder, error ? 0 : 1);
    };
    var db = IDBFS.dbs[path];
    if (whole || !db) {
        FS.syncfs(false, function(error) { done(error); });
        return;
    }
    // Only files changed since they were last put go out (a save's fallback copy changes
    // seldom); a transaction that fails forgets what it held, so those go again next time.
    var sent = Module.hiveFolderSent || (Module.hiveFolderSent = {});
    var held = [];
    try {
        var transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
        var store = transaction.objectStore(IDBFS.DB_STORE_NAME);
        FS.readdir(path).forEach(function(name) {
            var file = path + '/' + name;
            var stat = FS.stat(file);
            if (!FS.isFile(stat.mode)) return;
            var version = stat.mtime.getTime() + ':' + stat.size;
            if (sent[file] === version) return;
            var node = FS.lookupPath(file).node;
            store.put({timestamp: stat.mtime, mode: stat.mode, contents: MEMFS.getFileDataAsTypedArray(node)}, file);
            sent[file] = version;
            held.push(file);
        });
        // Asked to commit now rather than when this task ends: a tab closed right after a
        // purchase (WebKit tears its page down within a few dozen milliseconds) otherwise
        // aborts a transaction that had all it needed.
        if (held.length && transaction.commit) transaction.commit();
        transaction.oncomplete = function() { done(null); };
        transaction.onabort = function() {
            held.forEach(function(file) { delete sent[file]; });
            done(transaction.error || 'the transaction was aborted');
        };
    } catch (e) {
        done(e);
    }
});
// clang-format on
}  // namespace

extern "C" {
// Called from JavaScript; the macro exports the function and stops the linker from dropping it as
// unused.
EMSCRIPTEN_KEEPALIVE void hive_folder_loaded(PersistentFolder* folder, int ok) {
    folder->Loaded(ok != 0);
}
EMSCRIPTEN_KEEPALIVE void hive_folder_flushed(PersistentFolder* folder, int ok) {
    folder->Flushed(ok != 0);
}
}

void PersistentFolder::Load(std::function<void(bool)> ready) {
    _ready = std::move(ready);
    hive_folder_load(_path.c_str(), this);
}

void PersistentFolder::Loaded(bool ok) {
    if (!ok) Log::Warn(Str("web: ", _path, " is not kept in IndexedDB; progress lasts until the tab closes"));
    if (_ready) {
        // Moved out and cleared before the call, so `ready` runs once and may itself call Load
        // again.
        auto ready = std::move(_ready);
        _ready = nullptr;
        ready(ok);
    }
}

void PersistentFolder::Flush() {
    // A reconcile of the whole folder runs alone. Transactions of their own may overlap:
    // IndexedDB commits them in the order they were made, so the last one made wins.
    if (_whole) {
        _again = true;
        return;
    }
    _whole = _flushesDone == 0;
    ++_inFlight;
    _again = false;
    _lastFlush = emscripten_get_now() / 1000.0;
    hive_folder_flush(_path.c_str(), this, _whole ? 1 : 0);
}

bool PersistentFolder::FlushIfDue(double nowSeconds, double minSeconds) {
    if (_inFlight > 0 || nowSeconds - _lastFlush < minSeconds) return false;
    Flush();
    return true;
}

void PersistentFolder::Flushed(bool ok) {
    --_inFlight;
    _whole = false;
    if (ok) {
        ++_flushesDone;
    } else if (!_warned) {
        _warned = true;
        Log::Warn("web: the save could not be written to IndexedDB; it will be tried again");
    }
    if (_again) Flush();
}

}  // namespace hive
