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
    // The folder's files and their times, as IDBFS lists them (at once: the list is in memory).
    Module['storageLocalSet'] = function() {
        var set = null;
        IDBFS.getLocalSet({ mountpoint: path }, function(error, local) { set = error ? null : local; });
        return set;
    };
    FS.syncfs(true, function(error) {
        if (error) console.error('Storage: cannot load ' + path + ': ' + error);
        // What the browser's storage is known to hold: the folder as of the start of the last write that
        // succeeded (a file changed while that write ran counts as not written, so it goes again). Lets the
        // write made on hide go out at once, without first asking the storage what it holds.
        Module['storageKnown'] = error ? null : { path: path, set: Module['storageLocalSet']() };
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
        var known = Module['storageKnown'];
        var before = known ? Module['storageLocalSet']() : null;
        FS.syncfs(false, function(error) {
            if (error && triesLeft > 0) return attempt(triesLeft - 1);
            writes.finished++;
            if (error) console.error('Storage: cannot write back: ' + error);
            else if (before) Module['storageKnown'] = { path: known.path, set: before };
            _zorb_storage_written(error ? 0 : 1);
        });
    })(3);
});

// The write made when the page is hidden or closed: every change since what the storage is known to hold,
// put in one transaction before this returns, so that it is in the browser's hands even if the page is
// gone on the next turn of the event loop (a syncfs would first read the storage's list, a turn too late).
// Returns 0 when nothing is known of the storage yet (a normal write must do). `scheduled`: the write is the
// schedule's own, else one beside a write already under way.
EM_JS(int, zorb_storage_write_at_once, (int scheduled), {
    var known = Module['storageKnown'];
    var db = known && known.set && IDBFS.dbs[known.path];
    var local = db ? Module['storageLocalSet']() : null;
    if (!local) return 0;
    var writes = Module['storageWrites'] = Module['storageWrites'] || { started: 0, finished: 0 };
    writes.started++;
    var finished = function(error) {
        writes.finished++;
        if (error) console.error('Storage: cannot write back on hide: ' + error);
        else Module['storageKnown'] = { path: known.path, set: local };
        if (scheduled) _zorb_storage_written(error ? 0 : 1);
        else _zorb_storage_hidden_written(error ? 0 : 1);
    };
    try {
        IDBFS.reconcile(local, { type: 'remote', db: db, entries: known.set.entries }, finished);
    } catch (error) {
        finished(error);
    }
    return 1;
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

// The write made on hide: at once, and the schedule's own unless one is under way; that one began before
// the latest changes, so they go out beside it.
void WriteOnHide() {
    State& s = S();
    if (!s.mounted) return;
    s.schedule.RequestNow();
    if (s.schedule.BeginIfDue(Now())) {
        ++s.started;
        if (!zorb_storage_write_at_once(1)) zorb_storage_write();
        return;
    }
    if (!s.schedule.InFlight() || !s.schedule.HasChanges()) return;
    ++s.started;
    if (!zorb_storage_write_at_once(0)) --s.started;  // the schedule's next write takes them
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

// A write on hide made beside the schedule's.
EMSCRIPTEN_KEEPALIVE void zorb_storage_hidden_written(int ok) {
    ++engine::S().finished;
    if (!ok) engine::Log::Warning("Storage: writing the data folder back on hide failed");
}

EMSCRIPTEN_KEEPALIVE void zorb_storage_page_hidden(int hidden) {
    engine::State& s = engine::S();
    if (s.pageHidden) engine::Guarded("pausing", [&] { s.pageHidden(hidden != 0); });
    if (hidden) engine::WriteOnHide();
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
