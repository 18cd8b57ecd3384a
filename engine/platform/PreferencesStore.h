#pragma once
// Keys to int, float or string, kept in a small SQLite database in the data folder. Every write is
// committed at once, so a crash or a killed process loses nothing already written; Flush (on pause)
// checkpoints and syncs to the device. Used from the main thread only; the log is copied back into the
// database on a worker of its own (see WalCheckpointer.h), never inside a write.
#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class PrefType { None, Int, Float, String };

// Statements that found a lock held by another connection (the checkpoint worker's, as a rule) and waited
// for it, and the longest such wait.
struct LockWaits {
    int count = 0;
    double longestMicros = 0.0;
};

class PreferencesStore {
public:
    PreferencesStore();
    ~PreferencesStore();
    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

    // Opens <folder>/prefs.db, creating the folder when needed. Refuses (false, *error set, an error
    // logged) while another process holds the folder. A database that cannot be opened or fails its
    // integrity check is moved aside to prefs.db.corrupt-<YYYYMMDD-HHMMSS>[-n] with its -wal and -shm,
    // an error is logged and the store starts empty. One written by a newer version of the game (a higher
    // schema version) is kept aside the same way as prefs.db.newer-v<N>-<YYYYMMDD-HHMMSS>[-n], with a
    // warning: a later update can still read it. Closes the current database first.
    bool Open(const std::string& folder, std::string* error = nullptr);
    // A store that lives in memory only (tests, and the fallback when no folder is open).
    bool OpenInMemory();
    // Flushes, then releases the database and the folder.
    void Close();
    bool IsOpen() const;
    // The folder of the open database; "" in memory or when closed.
    const std::string& Folder() const;

    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);

    // An absent key gives the default. A key holding another type gives the default too, with one
    // warning per key for as long as the store stays open.
    int GetInt(const std::string& key, int defaultValue = 0);
    float GetFloat(const std::string& key, float defaultValue = 0.0f);
    std::string GetString(const std::string& key, const std::string& defaultValue = "");

    bool HasKey(const std::string& key);
    PrefType TypeOf(const std::string& key);
    void DeleteKey(const std::string& key);
    void DeleteAll();
    // Checkpoints the write-ahead log into the database and syncs both to the device.
    void Flush();
    // Every key, in byte order.
    std::vector<std::string> Keys();
    // Checkpoints run since the store opened, besides Flush's (tests and benchmarks).
    int BackgroundCheckpoints() const;
    // Since the store opened (tests and benchmarks).
    LockWaits LockWaitsSinceOpen() const;

    // True from a write (set or delete) that failed, a full disk say, until one succeeds again: what is
    // being saved meanwhile is lost, and the player should know.
    bool SavingFails() const;
    // Where the last Open kept a newer version's database aside; "" when it found none.
    const std::string& NewerStoreKeptAside() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

// The store the game uses (through its save facade). Until Open succeeds it is an in-memory store, so
// code runs without a data folder.
class Prefs {
public:
    static PreferencesStore& Store();
    // Closes the current store first. On failure the store is a fresh in-memory one.
    static bool Open(const std::string& folder, std::string* error = nullptr);
    // Back to a fresh in-memory store.
    static void Close();
};

}  // namespace engine
