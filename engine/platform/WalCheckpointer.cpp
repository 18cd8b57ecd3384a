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
#include <thread>

#include "engine/core/Log.h"

namespace engine {
namespace {

class InlineCheckpointer final : public WalCheckpointer {
public:
    InlineCheckpointer(sqlite3* db, const CheckpointTiming& timing) : _db(db), _timing(timing) {}
    void Committed(int logFrames) override {
        if (_paused || logFrames < _timing.checkpointFrames) return;
        // Passive: copies what no reader needs and never waits.
        if (sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) == SQLITE_OK)
            ++_completed;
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

    // Takes a connection of its own: one connection is never used by two threads at once.
    // The log file is opened a second time only to reserve space in it: SQLite takes no locks on it, so
    // closing this descriptor cannot drop one of SQLite's.
    ThreadCheckpointer(sqlite3* db, const std::string& logPath, int pageSize, const CheckpointTiming& timing)
        : _db(db),
          _timing(timing),
          _pageSize(pageSize),
          _logFd(::open(logPath.c_str(), O_RDWR | O_CLOEXEC)),
          _worker([this] { Run(); }) {}
    ~ThreadCheckpointer() override {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _stop = true;
        }
        _wake.notify_all();
        _worker.join();
        if (_logFd >= 0) ::close(_logFd);
        sqlite3_close_v2(_db);
    }
    // On every commit, so it takes no lock once a checkpoint has been asked for: the worker may be
    // holding the mutex while the scheduler has it off the CPU.
    void Committed(int logFrames) override {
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
            _reserveAgain = true;  // what ran meanwhile (a flush) may have truncated the log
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

    void Run() {
        Reserve(0);
        std::unique_lock<std::mutex> lock(_mutex);
        for (;;) {
            _wake.wait(lock,
                       [this] { return _stop || (_paused == 0 && (_requested.load() || _reserveAgain)); });
            if (_stop) return;
            if (_reserveAgain) {
                _reserveAgain = false;
                lock.unlock();
                Reserve(_logFrames.load(std::memory_order_relaxed));
                lock.lock();
                continue;
            }
            if (Clock::duration wait = WaitBeforeCopying(); wait > Clock::duration::zero()) {
                _wake.wait_for(lock, wait, [this] { return _stop || _paused > 0; });
                continue;
            }
            // Commits from here on ask again, so frames they add are not left behind.
            _requested.store(false);
            _busy = true;
            lock.unlock();
            int logFrames = 0, copied = 0;
            int rc = sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied);
            // Busy only means another checkpoint ran at the same moment; the next request tries again.
            if (rc == SQLITE_OK) {
                _backfilled = copied;
                ++_completed;
                Reserve(logFrames);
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
    const CheckpointTiming _timing;
    const int _pageSize;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stop = false;
    bool _busy = false;
    int _paused = 0;
    bool _reserveAgain = false;
    std::atomic<bool> _requested{false};
    std::atomic<int64_t> _lastCommit{0};  // steady clock ticks
    std::atomic<int> _logFrames{0};
    int _backfilled = 0;  // worker thread only
    int _logFd;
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
    sqlite3* own = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &own, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // A new connection learns the journal mode when it first reads; until then a checkpoint on it does
    // nothing at all. Anything but a log (a file system without shared memory) keeps the inline kind.
    std::string mode = rc == SQLITE_OK ? QueryText(own, "PRAGMA journal_mode") : "";
    if (mode == "wal") {
        // It never waits for the game's commits: a passive checkpoint copies what it can, and what is
        // left waits for the next one.
        sqlite3_busy_timeout(own, 0);
        const int pageSize = std::atoi(QueryText(own, "PRAGMA page_size").c_str());
        return std::make_unique<ThreadCheckpointer>(own, path + "-wal", pageSize > 0 ? pageSize : 4096,
                                                    timing);
    }
    if (rc != SQLITE_OK)
        Log::Warning("Preferences: no background checkpoints (" + std::string(sqlite3_errstr(rc)) +
                     "); they run at commits");
    sqlite3_close_v2(own);
#else
    (void)path;
#endif
    return CreateInline(db, timing);
}

}  // namespace engine
