#pragma once
// Moves the preferences' write-ahead log into the database away from the game's frames. A checkpoint
// syncs the log and the database to the device, which can take tens of milliseconds on a phone; commits
// only append to the log, so they stay cheap as long as nobody checkpoints on their thread.
//
// The threaded one runs checkpoints on a worker with its own connection; the inline one (the web build,
// which has no threads, and where the file lives in memory so a checkpoint is only a copy) runs them on
// the caller's connection. Both are driven from the store's main thread.
#include <memory>
#include <string>

struct sqlite3;

namespace engine {

class WalCheckpointer {
public:
    virtual ~WalCheckpointer() = default;
    // The log has grown past the point where it should be copied back; returns at once.
    virtual void Request() = 0;
    // Until Resume, no checkpoint runs besides the caller's own: returns once a running one is done.
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    // Checkpoints requested so far that have run (tests and benchmarks).
    virtual int completed() const = 0;

    // The best kind for this build over the database at `path`, whose main connection is `db`. Falls back
    // to the inline kind when a worker cannot be set up.
    static std::unique_ptr<WalCheckpointer> Create(sqlite3* db, const std::string& path);
    static std::unique_ptr<WalCheckpointer> CreateInline(sqlite3* db);
};

}  // namespace engine
