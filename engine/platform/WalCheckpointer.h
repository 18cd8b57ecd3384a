#pragma once
// Moves the preferences' write-ahead log into the database away from the game's frames. A checkpoint
// syncs the log and the database to the device, which can take tens of milliseconds on a phone; commits
// only append to the log, so they stay cheap as long as nobody checkpoints on their thread. Once the
// whole log is back in the database, the worker also starts the log over (a commit that syncs its
// header), which the game's next write would otherwise do; it does the same for the empty log at open.
//
// The threaded one runs checkpoints on a worker with its own connection; the inline one (the web build,
// which has no threads, and where the file lives in memory so a checkpoint is only a copy) runs them on
// the caller's connection. Both are driven from the store's main thread.
#include <memory>
#include <string>

struct sqlite3;

namespace engine {

struct CheckpointTiming {
    // Log frames (pages) after which the log is copied back, as SQLite's own automatic checkpoint would.
    int checkpointFrames = 1000;
    // The worker waits for this long without a commit before it copies (microseconds). Beside a run of
    // commits a checkpoint takes the shared-memory locks and the log file's own locks from under them,
    // and the game's write waits for the worker to get the CPU back; once the run has ended, nobody waits.
    int quietMicros = 4000;
    // Past this many frames not yet copied back it copies anyway, so an endless run of commits still keeps
    // the work of the next flush bounded.
    int urgentFrames = 2000;
    // Frames of disk space kept reserved past the end of the log (see Reserve in the .cpp): enough for
    // what may pile up before a copy. About 4 KB each.
    int reserveFrames = 3000;
};

class WalCheckpointer {
public:
    virtual ~WalCheckpointer() = default;
    // After every commit, with the frames now in the log; returns at once on the threaded kind.
    virtual void Committed(int logFrames) = 0;
    // Until Resume, no checkpoint runs besides the caller's own: returns once a running one is done.
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    // Checkpoints requested so far that have run (tests and benchmarks).
    virtual int completed() const = 0;

    // The best kind for this build over the database at `path`, whose main connection is `db`. The
    // threaded kind opens its connection on its worker; when that fails, it checkpoints as the inline
    // kind does.
    static std::unique_ptr<WalCheckpointer> Create(sqlite3* db, const std::string& path,
                                                   const CheckpointTiming& timing = {});
    static std::unique_ptr<WalCheckpointer> CreateInline(sqlite3* db, const CheckpointTiming& timing = {});
};

}  // namespace engine
