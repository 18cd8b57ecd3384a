#include "engine/platform/WalCheckpointer.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "engine/core/Log.h"

namespace engine {
namespace {

// A checkpoint on the committing thread, as SQLite's own automatic one would run. Passive: copies what no
// reader needs and never waits.
bool CheckpointNow(sqlite3* db) {
    return sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) == SQLITE_OK;
}

class InlineCheckpointer final : public WalCheckpointer {
public:
    InlineCheckpointer(sqlite3* db, const CheckpointTiming& timing) : _db(db), _timing(timing) {}
    void Committed(int logFrames) override {
        if (!_paused && logFrames >= _timing.checkpointFrames && CheckpointNow(_db)) ++_completed;
    }
    void Pause() override { _paused = true; }
    void Resume() override { _paused = false; }
    int completed() const override { return _completed; }

private:
    sqlite3* _db;
    CheckpointTiming _timing;
    bool _paused = false;
    int _completed = 0;
};

#ifndef __EMSCRIPTEN__
// The first column of the first row, "" when there is none.
std::string QueryText(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    std::string text;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
        const unsigned char* value = sqlite3_column_text(stmt, 0);
        if (value != nullptr) text = reinterpret_cast<const char*>(value);
    }
    sqlite3_finalize(stmt);
    return text;
}

class ThreadCheckpointer final : public WalCheckpointer {
public:
    using Clock = std::chrono::steady_clock;

    // Takes a connection of its own (one connection is never used by two threads at once), which the
    // worker opens, so opening the store does not wait for it.
    ThreadCheckpointer(sqlite3* mainDb, std::string path, const CheckpointTiming& timing)
        : _main(mainDb), _path(std::move(path)), _timing(timing), _worker([this] { Run(); }) {}
    ~ThreadCheckpointer() override {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _stop = true;
        }
        _wake.notify_all();
        _worker.join();
        if (_logFd >= 0) ::close(_logFd);
        if (_db != nullptr) sqlite3_close_v2(_db);
    }
    // On every commit, so it takes no lock once a checkpoint has been asked for: the worker may be
    // holding the mutex while the scheduler has it off the CPU.
    void Committed(int logFrames) override {
        if (_inline.load(std::memory_order_acquire)) {
            // No worker connection: on the committing thread.
            if (_paused == 0 && logFrames >= _timing.checkpointFrames && CheckpointNow(_main)) ++_completed;
            return;
        }
        _commits.fetch_add(1, std::memory_order_relaxed);
        _lastCommit.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
        _logFrames.store(logFrames, std::memory_order_relaxed);
        if (logFrames < _timing.checkpointFrames || _requested.exchange(true)) return;
        { std::lock_guard<std::mutex> lock(_mutex); }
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
    // How long to wait before copying: 0 once the commits have paused, or when too much is waiting.
    Clock::duration WaitBeforeCopying() const {
        const int frames = _logFrames.load(std::memory_order_relaxed);
        // A log that started over is shorter than what was copied of the old one.
        const int waiting = frames >= _backfilled ? frames - _backfilled : frames;
        if (waiting >= _timing.urgentFrames) return Clock::duration::zero();
        const Clock::duration quiet = std::chrono::microseconds(_timing.quietMicros);
        const Clock::duration idle =
            Clock::now() - Clock::time_point(Clock::duration(_lastCommit.load(std::memory_order_relaxed)));
        return idle >= quiet ? Clock::duration::zero() : quiet - idle;
    }

    // Appending to the log where it has no blocks yet makes each write take the file's block-map lock,
    // which the sync at the start of a checkpoint holds while it allocates the blocks of everything
    // appended since the last one: the game's write waited milliseconds for it. Blocks reserved past
    // the end of the log (its size stays as SQLite wrote it) are only filled in, under no such lock. A
    // flush truncates the log and frees them, so what is there is checked each time.
    void Reserve(int logFrames) {
#ifdef __linux__
        if (_logFd < 0) return;
        const off_t frameBytes = 24 + _pageSize;  // each frame has a header of its own
        const off_t wanted = static_cast<off_t>(logFrames + _timing.reserveFrames) * frameBytes;
        // Topped up once less than a checkpoint's worth is left of the reserve.
        const off_t enough = wanted - static_cast<off_t>(_timing.checkpointFrames) * frameBytes;
        struct stat st {};
        if (::fstat(_logFd, &st) != 0 || static_cast<off_t>(st.st_blocks) * 512 >= enough) return;
        // A file system without it only loses the head start.
        (void)::fallocate(_logFd, FALLOC_FL_KEEP_SIZE, 0, wanted);
#else
        (void)logFrames;
#endif
    }

    bool Connect() {
        int rc = sqlite3_open_v2(_path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        // The game may be committing meanwhile, and a first read that meets a commit half done is told
        // to wait.
        if (rc == SQLITE_OK) sqlite3_busy_timeout(_db, 2000);
        // A new connection learns the journal mode when it first reads; until then a checkpoint on it does
        // nothing at all.
        if (rc == SQLITE_OK && QueryText(_db, "PRAGMA journal_mode") != "wal") rc = SQLITE_CANTOPEN;
        if (rc != SQLITE_OK) {
            Log::Warning("Preferences: no background checkpoints (" + std::string(sqlite3_errstr(rc)) +
                         "); they run at commits");
            sqlite3_close_v2(_db);
            _db = nullptr;
            return false;
        }
        // It never waits for the game's commits: a passive checkpoint copies what it can, and what is
        // left waits for the next one. Its own commit (StartLogOver) copies nothing back by itself.
        sqlite3_busy_timeout(_db, 0);
        sqlite3_wal_autocheckpoint(_db, 0);
        // As the game's connection: a commit of its own needs no sync beyond the new header's.
        sqlite3_exec(_db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
        if (int pageSize = std::atoi(QueryText(_db, "PRAGMA page_size").c_str()); pageSize > 0)
            _pageSize = pageSize;
        // The log is opened a second time only to reserve space in it: SQLite takes no locks on it, so
        // closing this descriptor cannot drop one of SQLite's.
        _logFd = ::open((_path + "-wal").c_str(), O_RDWR | O_CLOEXEC);
        return true;
    }

    void Run() {
        if (!Connect()) {
            _inline.store(true, std::memory_order_release);
            return;
        }
        std::unique_lock<std::mutex> lock(_mutex);
        // A log a killed run left goes back at once, and an empty one is started here.
        if (_paused == 0 && !_stop) CopyBack(lock, false);
        for (;;) {
            _wake.wait(lock, [this] { return _stop || (_requested.load() && _paused == 0); });
            if (_stop) return;
            if (Clock::duration wait = WaitBeforeCopying(); wait > Clock::duration::zero()) {
                // Commits keep coming past the checkpoint point: a run of them, which may go on for long.
                lock.unlock();
                Reserve(_logFrames.load(std::memory_order_relaxed));
                lock.lock();
                _wake.wait_for(lock, wait, [this] { return _stop || _paused > 0; });
                continue;
            }
            // Commits from here on ask again, so frames they add are not left behind.
            _requested.store(false);
            CopyBack(lock, true);
        }
    }

    // Copies the log back into the database; once all of it is back, starts it over itself. Called and
    // returns with the lock held; Pause waits for it.
    void CopyBack(std::unique_lock<std::mutex>& lock, bool requested) {
        _busy = true;
        lock.unlock();
        int logFrames = 0, copied = 0;
        const uint32_t commitsBefore = _commits.load(std::memory_order_relaxed);
        int rc = sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied);
        // Busy only means another checkpoint ran at the same moment; the next request tries again.
        if (rc == SQLITE_OK) {
            _backfilled = copied;
            if (requested) ++_completed;
            // The copy covers the log as it was when it began. A commit since then is not back in the
            // database, so the log cannot start over yet, and a commit of ours would only hold the game's
            // next write up (in a run of commits, nearly always) to append a frame for nothing.
            if (copied == logFrames && _commits.load(std::memory_order_relaxed) == commitsBefore)
                StartLogOver();
            else
                Reserve(logFrames);
        } else if ((rc & 0xff) != SQLITE_BUSY) {
            Warn("background checkpoint failed", rc);
        }
        lock.lock();
        _busy = false;
        _wake.notify_all();
    }

    // The commit that finds the whole log copied back starts it from the top, and that commit syncs the
    // log's header before anything else goes in (and the folder too, for a new log): a millisecond or
    // two, and ten times that on some phones. Left to the game, the first write of a session and the
    // first one after each copy would pay it; this commit, which leaves every value as it was, pays it
    // here. A game's write meanwhile waits for it rather than starting the log itself.
    void StartLogOver() {
        // Busy: the game is writing and starts the log itself.
        if (sqlite3_exec(_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return;
        const std::string version = QueryText(_db, "PRAGMA user_version");
        int rc = version.empty() ? SQLITE_ERROR
                                 : sqlite3_exec(_db, ("PRAGMA user_version = " + version).c_str(), nullptr,
                                                nullptr, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
            Warn("could not start the log over", rc);
        }
    }

    void Warn(const char* what, int rc) {
        if (_warned) return;
        _warned = true;
        Log::Warning(std::string("Preferences: ") + what + ": " + sqlite3_errstr(rc));
    }

    sqlite3* const _main;
    const std::string _path;
    const CheckpointTiming _timing;
    // The worker's, set up by Connect before it takes the mutex for the first time.
    sqlite3* _db = nullptr;
    int _pageSize = 4096;
    int _logFd = -1;
    std::atomic<bool> _inline {false};  // Connect failed: checkpoints run in Committed
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stop = false;
    bool _busy = false;
    int _paused = 0;
    std::atomic<bool> _requested{false};
    std::atomic<int64_t> _lastCommit{0};  // steady clock ticks
    std::atomic<uint32_t> _commits{0};
    std::atomic<int> _logFrames{0};
    int _backfilled = 0;   // worker thread only
    bool _warned = false;  // worker thread only
    std::atomic<int> _completed{0};
    std::thread _worker;  // last: starts once everything above is set
};
#endif

}  // namespace

std::unique_ptr<WalCheckpointer> WalCheckpointer::CreateInline(sqlite3* db, const CheckpointTiming& timing) {
    return std::make_unique<InlineCheckpointer>(db, timing);
}

std::unique_ptr<WalCheckpointer> WalCheckpointer::Create(sqlite3* db, const std::string& path,
                                                         const CheckpointTiming& timing) {
#ifndef __EMSCRIPTEN__
    return std::make_unique<ThreadCheckpointer>(db, path, timing);
#else
    (void)path;
    return CreateInline(db, timing);
#endif
}

}  // namespace engine
