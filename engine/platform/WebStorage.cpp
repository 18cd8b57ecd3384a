#include "engine/platform/WebStorage.h"

#ifdef __EMSCRIPTEN__

#include <emscripten.h>
#include <emscripten/eventloop.h>

#include <cmath>
#include <exception>
#include <limits>
#include <utility>

#include "engine/core/Log.h"
#include "engine/platform/WriteBackSchedule.h"

// The browser side: IDBFS mirrors the folder into IndexedDB on each FS.syncfs. Both directions are
// asynchronous; the answers come back through the exported functions below.
// clang-format off
EM_JS(void, zorb_storage_mount, (const char* folder), {
    var path = UTF8ToString(folder);
    try {
        FS.mkdirTree(path);
        FS.mount(IDBFS, {}, path);
    } catch (error) {
        console.error('Storage: cannot mount ' + path + ': ' + error);
        setTimeout(function() { _zorb_storage_loaded(0); }, 0);
        return;
    }
    // Writes back are flushed to disk before they count as done (a tab killed right after hiding keeps
    // them): readwrite transactions ask for strict durability, where the browser knows the option.
    if (typeof IDBDatabase !== 'undefined' && !IDBDatabase.prototype.zorbStrict) {
        var transaction = IDBDatabase.prototype.transaction;
        IDBDatabase.prototype.transaction = function(names, mode, options) {
            if (mode === 'readwrite' && options === undefined) options = { durability: 'strict' };
            return options === undefined ? transaction.call(this, names, mode)
                                         : transaction.call(this, names, mode, options);
        };
        IDBDatabase.prototype.zorbStrict = true;
    }
    if (typeof document !== 'undefined') {
        document.addEventListener('visibilitychange', function() {
            _zorb_storage_page_hidden(document.visibilityState === 'hidden' ? 1 : 0);
        });
        window.addEventListener('pagehide', function() { _zorb_storage_page_hidden(1); });
    }
    FS.syncfs(true, function(error) {
        if (error) console.error('Storage: cannot load ' + path + ': ' + error);
        _zorb_storage_loaded(error ? 0 : 1);
    });
});

// Module.storageWrites counts in JavaScript too, so the page can tell when its data is safe even after the
// program has ended.
// A write lists the folder, then reads each file a turn of the event loop later; a file the store made and
// removed in between (a transaction's journal) fails the write, so it is tried again at once, with a fresh
// list, before it counts as failed.
EM_JS(void, zorb_storage_write, (), {
    var writes = Module['storageWrites'] = Module['storageWrites'] || { started: 0, finished: 0 };
    writes.started++;
    (function attempt(triesLeft) {
        FS.syncfs(false, function(error) {
            if (error && triesLeft > 0) return attempt(triesLeft - 1);
            writes.finished++;
            if (error) console.error('Storage: cannot write back: ' + error);
            _zorb_storage_written(error ? 0 : 1);
        });
    })(3);
});
// clang-format on

namespace engine {
namespace {

struct State {
    bool mounted = false;
    bool timerPending = false;
    int started = 0;
    int finished = 0;
    WriteBackSchedule schedule;
    std::function<void(bool)> ready;
    std::function<void(bool)> pageHidden;
};

State& S() {
    static State state;
    return state;
}

double Now() {
    return emscripten_get_now() / 1000.0;
}

void Pump();

void OnTimer(void*) {
    S().timerPending = false;
    Pump();
}

// Makes sure a timer wakes us when the next write is due, and never sooner than the next turn of the
// browser's event loop.
void Arm() {
    State& s = S();
    const double at = s.schedule.NextWriteAt();
    if (s.timerPending || at == std::numeric_limits<double>::infinity()) return;
    s.timerPending = true;
    emscripten_set_timeout(OnTimer, std::fmax(0.0, (at - Now()) * 1000.0), nullptr);
}

// Begins a write when one is due, else arms the timer.
void Pump() {
    State& s = S();
    if (!s.schedule.BeginIfDue(Now())) return Arm();
    ++s.started;
    zorb_storage_write();
}

// Game code runs inside the browser's callbacks here; nothing may unwind into JavaScript.
template <class F>
void Guarded(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error(std::string("Storage: ") + what + " failed: " + e.what());
    } catch (...) {
        Log::Error(std::string("Storage: ") + what + " failed");
    }
}

}  // namespace

void WebStorage::Mount(const std::string& folder, std::function<void(bool ok)> ready) {
    S().ready = std::move(ready);
    zorb_storage_mount(folder.c_str());
}

bool WebStorage::IsMounted() {
    return S().mounted;
}

void WebStorage::MarkChanged() {
    if (!S().mounted) return;
    S().schedule.Changed();
    // Called from inside a store's commit: the write begins on the timer, once the files are complete.
    Arm();
}

void WebStorage::FlushNow() {
    if (!S().mounted) return;
    S().schedule.RequestNow();
    Pump();
}

int WebStorage::WritesStarted() {
    return S().started;
}

int WebStorage::WritesFinished() {
    return S().finished;
}

void WebStorage::SetPageHiddenHandler(std::function<void(bool hidden)> handler) {
    S().pageHidden = std::move(handler);
}

}  // namespace engine

extern "C" {

EMSCRIPTEN_KEEPALIVE void zorb_storage_loaded(int ok) {
    engine::State& s = engine::S();
    // Without persistent storage the folder still works, for this visit only.
    s.mounted = ok != 0;
    if (!ok) engine::Log::Warning("Storage: the browser keeps no data; progress lasts until the page closes");
    auto ready = std::move(s.ready);
    s.ready = nullptr;
    if (ready) engine::Guarded("starting", [&] { ready(ok != 0); });
}

EMSCRIPTEN_KEEPALIVE void zorb_storage_written(int ok) {
    engine::State& s = engine::S();
    ++s.finished;
    if (!ok)
        engine::Log::Warning("Storage: writing the data folder back failed; the next change tries again");
    s.schedule.Finished();
    engine::Pump();
}

EMSCRIPTEN_KEEPALIVE void zorb_storage_page_hidden(int hidden) {
    engine::State& s = engine::S();
    if (s.pageHidden) engine::Guarded("pausing", [&] { s.pageHidden(hidden != 0); });
    if (hidden) engine::WebStorage::FlushNow();
}

}  // extern "C"

#else  // the folder is on disk: nothing to mount or write back

namespace engine {

void WebStorage::Mount(const std::string&, std::function<void(bool ok)> ready) {
    if (ready) ready(true);
}
bool WebStorage::IsMounted() {
    return false;
}
void WebStorage::MarkChanged() {}
void WebStorage::FlushNow() {}
int WebStorage::WritesStarted() {
    return 0;
}
int WebStorage::WritesFinished() {
    return 0;
}
void WebStorage::SetPageHiddenHandler(std::function<void(bool)>) {}

}  // namespace engine

#endif
