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

EM_JS(void, hive_folder_flush, (PersistentFolder* folder), {
    FS.syncfs(false, function(error) {
        if (error) console.warn('hive-isles: cannot write the save to IndexedDB: ' + error);
        Module._hive_folder_flushed(folder, error ? 0 : 1);
    });
});
// clang-format on
}  // namespace

extern "C" {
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
        auto ready = std::move(_ready);
        _ready = nullptr;
        ready(ok);
    }
}

void PersistentFolder::Flush() {
    if (_flushing) {
        _again = true;
        return;
    }
    _flushing = true;
    _again = false;
    _lastFlush = emscripten_get_now() / 1000.0;
    hive_folder_flush(this);
}

bool PersistentFolder::FlushIfDue(double nowSeconds, double minSeconds) {
    if (_flushing || nowSeconds - _lastFlush < minSeconds) return false;
    Flush();
    return true;
}

void PersistentFolder::Flushed(bool ok) {
    _flushing = false;
    if (ok) {
        ++_flushesDone;
    } else if (!_warned) {
        _warned = true;
        Log::Warn("web: the save could not be written to IndexedDB; it will be tried again");
    }
    if (_again) Flush();
}

}  // namespace hive
