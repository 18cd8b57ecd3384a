#include "engine/platform/WalCheckpointer.h"

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"

namespace engine {
namespace {

class InlineCheckpointer final : public WalCheckpointer {
public:
    explicit InlineCheckpointer(sqlite3* db) : _db(db) {}
    void Request() override {
        if (_paused) return;
        // Passive: copies what no reader needs and never waits.
        if (sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) == SQLITE_OK)
            ++_completed;
    }
    void Pause() override { _paused = true; }
    void Resume() override { _paused = false; }
    int completed() const override { return _completed; }

private:
    sqlite3* _db;
    bool _paused = false;
    int _completed = 0;
};

#ifndef __EMSCRIPTEN__
class ThreadCheckpointer final : public WalCheckpointer {
public:
    // Takes a connection of its own: one connection is never used by two threads at once.
    explicit ThreadCheckpointer(sqlite3* db) : _db(db), _worker([this] { Run(); }) {}
    ~ThreadCheckpointer() override {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _stop = true;
        }
        _wake.notify_all();
        _worker.join();
        sqlite3_close_v2(_db);
    }
    void Request() override {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_pending) return;
            _pending = true;
        }
        _wake.notify_all();
    }
    void Pause() override {
        std::unique_lock<std::mutex> lock(_mutex);
        ++_paused;
        _wake.wait(lock, [this] { return !_busy; });
    }
    void Resume() override {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_paused > 0) --_paused;
        }
        _wake.notify_all();
    }
    int completed() const override { return _completed.load(); }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(_mutex);
        for (;;) {
            _wake.wait(lock, [this] { return _stop || (_pending && _paused == 0); });
            if (_stop) return;
            _pending = false;
            _busy = true;
            lock.unlock();
            int rc = sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            // Busy only means another checkpoint ran at the same moment; the next request tries again.
            if (rc == SQLITE_OK) {
                ++_completed;
            } else if ((rc & 0xff) != SQLITE_BUSY && !_warned) {
                _warned = true;
                Log::Warning(std::string("Preferences: background checkpoint failed: ") + sqlite3_errstr(rc));
            }
            lock.lock();
            _busy = false;
            _wake.notify_all();
        }
    }

    sqlite3* _db;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stop = false;
    bool _pending = false;
    bool _busy = false;
    int _paused = 0;
    bool _warned = false;  // worker thread only
    std::atomic<int> _completed{0};
    std::thread _worker;  // last: starts once everything above is set
};
#endif

}  // namespace

std::unique_ptr<WalCheckpointer> WalCheckpointer::CreateInline(sqlite3* db) {
    return std::make_unique<InlineCheckpointer>(db);
}

std::unique_ptr<WalCheckpointer> WalCheckpointer::Create(sqlite3* db, const std::string& path) {
#ifndef __EMSCRIPTEN__
    sqlite3* own = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &own, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // A new connection learns the journal mode when it first reads; until then a checkpoint on it does
    // nothing at all. Anything but a log (a file system without shared memory) keeps the inline kind.
    sqlite3_stmt* mode = nullptr;
    bool wal = false;
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(own, "PRAGMA journal_mode", -1, &mode, nullptr);
    if (rc == SQLITE_OK && sqlite3_step(mode) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(mode, 0);
        wal = text != nullptr && std::string(reinterpret_cast<const char*>(text)) == "wal";
    }
    sqlite3_finalize(mode);
    if (rc == SQLITE_OK && wal) {
        // The main connection's commits never wait for it, and it never waits for them.
        sqlite3_busy_timeout(own, 0);
        return std::make_unique<ThreadCheckpointer>(own);
    }
    if (rc != SQLITE_OK)
        Log::Warning("Preferences: no background checkpoints (" + std::string(sqlite3_errstr(rc)) +
                     "); they run at commits");
    sqlite3_close_v2(own);
#else
    (void)path;
#endif
    return CreateInline(db);
}

}  // namespace engine
