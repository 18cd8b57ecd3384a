#include "engine/platform/PreferencesStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "engine/core/Log.h"
#include "engine/platform/WalCheckpointer.h"
#include "engine/platform/WebStorage.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDatabaseName = "prefs.db";
constexpr int kSchemaVersion = 1;
// How long a write waits for a lock another connection holds (the checkpoint worker's, for a moment)
// before it gives up with an error.
constexpr auto kLockWait = std::chrono::seconds(2);
// How long a write spins for such a lock before it sleeps (see OnBusy).
constexpr auto kLockSpin = std::chrono::milliseconds(2);

// The type column holds the PrefType value, so the file reads plainly in any SQLite browser.
static_assert(static_cast<int>(PrefType::Int) == 1 && static_cast<int>(PrefType::Float) == 2 &&
              static_cast<int>(PrefType::String) == 3);

const char* TypeName(PrefType type) {
    switch (type) {
        case PrefType::None:
            return "none";
        case PrefType::Int:
            return "int";
        case PrefType::Float:
            return "float";
        case PrefType::String:
            return "string";
    }
    return "?";
}

std::string Quoted(const std::string& key) {
    return "\"" + key + "\"";
}

// Resets a cached statement on every way out, so it never holds a read lock or a stale binding.
class StatementUse {
public:
    explicit StatementUse(sqlite3_stmt* stmt) : _stmt(stmt) {}
    ~StatementUse() {
        sqlite3_reset(_stmt);
        sqlite3_clear_bindings(_stmt);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

private:
    sqlite3_stmt* _stmt;
};

bool BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
    return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8) ==
           SQLITE_OK;
}

// Errors that say nothing about the file itself: another program holds it, memory or disk ran out, or the
// device refused a read or write (a full disk refuses the shared-memory file SQLite makes beside a sound
// store; moving the store aside for that would lose the player's progress for a passing fault).
bool IsPassing(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_NOMEM ||
           primary == SQLITE_FULL || primary == SQLITE_IOERR;
}

std::string Timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Renames the database and its -wal and -shm to the first free prefs.db.<tag>-<stamp>[-n]. Only the
// process holding the folder lock names files this way, so checking first is enough.
bool MoveAside(const std::string& dbPath, const std::string& tag, std::string* moved, std::string* why) {
    const std::string stamp = Timestamp();
    for (int n = 0; n < 1000; ++n) {
        std::string target = dbPath + "." + tag + "-" + stamp + (n > 0 ? "-" + std::to_string(n) : "");
        if (Exists(target) || Exists(target + "-wal") || Exists(target + "-shm")) continue;
        std::error_code ec;
        fs::rename(dbPath, target, ec);
        if (ec) {
            *why = "cannot rename it to " + target + ": " + ec.message();
            return false;
        }
        // A stale log left beside a new database would be replayed into it, so it has to go too.
        for (const char* suffix : {"-wal", "-shm"}) {
            if (!Exists(dbPath + suffix)) continue;
            fs::rename(dbPath + suffix, target + suffix, ec);
            if (ec) {
                *why = "moved it to " + target + " but cannot move " + dbPath + suffix + ": " + ec.message();
                return false;
            }
        }
        *moved = target;
        return true;
    }
    *why = "too many moved-aside databases for " + stamp;
    return false;
}

// The folder's entry for a newly created database must reach the device too.
void SyncFolder(const std::string& folder) {
#ifndef __EMSCRIPTEN__
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
#else
    (void)folder;
#endif
}

// An exclusive lock on <folder>/prefs.lock for as long as the store is open. The file is never deleted:
// removing a lock file lets two processes each lock their own copy.
bool LockFolder(const fs::path& folder, int* fd, std::string* message) {
#ifdef __EMSCRIPTEN__
    // One page, one process: there is nobody to share the folder with.
    (void)folder;
    (void)message;
    *fd = -1;
    return true;
#else
    auto errnoText = [](int err) { return std::generic_category().message(err); };
    const std::string lockPath = (folder / "prefs.lock").string();
    int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0) {
        *message = "Preferences: cannot open the lock file " + lockPath + ": " + errnoText(errno);
        return false;
    }
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        ::close(lock);
        if (err == EWOULDBLOCK)
            *message = "Another Zorblings process is using the data folder " + folder.string();
        else
            *message = "Preferences: cannot lock " + lockPath + ": " + errnoText(err);
        return false;
    }
    *fd = lock;
    return true;
#endif
}

void UnlockFolder(int fd) {
#ifndef __EMSCRIPTEN__
    if (fd >= 0) ::close(fd);
#else
    (void)fd;
#endif
}

// A stored row as read back: the declared type and the value in its own field.
struct StoredValue {
    bool present = false;
    PrefType type = PrefType::None;  // None for a row whose type is not one of ours
    bool readable = true;
    int intValue = 0;
    float floatValue = 0.0f;
    std::string stringValue;
};

}  // namespace

struct PreferencesStore::Impl {
    // Unusable and newer files are moved aside; a failure leaves the file alone and the store closed.
    enum class OpenResult { Ok, Unusable, Newer, Failed };

    OpenResult Classify(int rc) const { return IsPassing(rc) ? OpenResult::Failed : OpenResult::Unusable; }

    sqlite3* db = nullptr;
    sqlite3_stmt* setStmt = nullptr;
    sqlite3_stmt* getStmt = nullptr;
    sqlite3_stmt* deleteStmt = nullptr;
    sqlite3_stmt* deleteAllStmt = nullptr;
    sqlite3_stmt* keysStmt = nullptr;
    bool inMemory = false;
    int lockFd = -1;
    std::string folder;
    std::unordered_set<std::string> warnedKeys;
    std::unique_ptr<WalCheckpointer> checkpointer;
    bool savingFails = false;
    bool unflushed = false;  // a commit since the last flush
    // A database file created by this open: its folder's entry must reach the device too, once.
    bool folderUnsynced = false;
    std::string newerKeptAside;
    int newerVersion = 0;  // the schema version CheckSchema found when it said Newer

    ~Impl() { CloseDatabase(); }

    // After every commit, with the frames now in the log. Replaces SQLite's automatic checkpoint, which
    // would copy and sync on the committing (main) thread.
    static int OnWalCommit(void* self, sqlite3*, const char*, int frames) {
        auto* impl = static_cast<Impl*>(self);
        impl->unflushed = true;
        if (impl->checkpointer) impl->checkpointer->Committed(frames);
        return SQLITE_OK;
    }

    // The checkpoint worker's connection holds one of the log's locks for a moment now and then; without a
    // handler, a write landing in that moment failed with "database is locked" and was lost (about one
    // run in two of the 100,000-write benchmark). Such a lock is held for tens of microseconds, so the
    // write spins for it first: a yield or a sleep hands the core to whatever else is runnable for a
    // whole time slice, 4 ms and more when the CPUs are busy, where the lock was free again long before.
    // Only a lock held past the spin (its holder off the CPU, or another process) is waited for in short
    // sleeps, which leave the core to the holder.
    struct LockWait {
        std::chrono::steady_clock::time_point since;           // this lock
        std::chrono::steady_clock::time_point statementSince;  // the statement's first lock
        bool waited = false;                                   // during the current statement
        int count = 0;
        std::chrono::steady_clock::duration longest{};
    };
    static int OnBusy(void* waitPtr, int attempt) {
        auto* wait = static_cast<LockWait*>(waitPtr);
        const auto now = std::chrono::steady_clock::now();
        if (attempt == 0) wait->since = now;
        if (!wait->waited) {
            wait->statementSince = now;
            wait->waited = true;
        }
        const auto waited = now - wait->since;
        if (waited > kLockWait) return 0;
        if (waited >= kLockSpin) std::this_thread::sleep_for(std::chrono::microseconds(50));
        return 1;
    }
    LockWait lockWait;

    // sqlite3_step, noting how long it waited for a lock.
    int Step(sqlite3_stmt* stmt) {
        lockWait.waited = false;
        const int rc = sqlite3_step(stmt);
        if (lockWait.waited) {
            lockWait.waited = false;
            ++lockWait.count;
            lockWait.longest =
                std::max(lockWait.longest, std::chrono::steady_clock::now() - lockWait.statementSince);
        }
        return rc;
    }

    std::string LastError() const { return db != nullptr ? sqlite3_errmsg(db) : "out of memory"; }

    bool Exec(const char* sql, std::string* why) {
        char* message = nullptr;
        int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
        if (rc == SQLITE_OK) return true;
        *why = message != nullptr ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        return false;
    }

    // Runs a statement that returns rows of one text column.
    bool QueryTexts(const char* sql, std::vector<std::string>* rows, int* rc) {
        sqlite3_stmt* stmt = nullptr;
        *rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        if (*rc != SQLITE_OK) return false;
        while ((*rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            rows->emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
        }
        sqlite3_finalize(stmt);
        if (*rc != SQLITE_DONE) return false;
        *rc = SQLITE_OK;
        return true;
    }

    // The database is ours when it has only the prefs table, with our columns and version, or nothing
    // at all (a new file, which gets the table).
    OpenResult CheckSchema(std::string* why) {
        int rc = SQLITE_OK;
        std::vector<std::string> tables, version, columns;
        if (!QueryTexts("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE "
                        "'sqlite\\_%' ESCAPE '\\' ORDER BY name",
                        &tables, &rc) ||
            !QueryTexts("PRAGMA user_version", &version, &rc)) {
            *why = LastError();
            return Classify(rc);
        }
        const std::string userVersion = version.empty() ? "0" : version.front();
        // A later version of the game may add tables too: the version alone says the file is its.
        if (int found = std::atoi(userVersion.c_str()); found > kSchemaVersion) {
            newerVersion = found;
            *why = "schema version " + userVersion;
            return OpenResult::Newer;
        }
        if (tables.empty() && userVersion == "0") {
            if (sqlite3_db_readonly(db, "main") == 1) {
                *why = "the database is read-only";
                return OpenResult::Failed;
            }
            // A new file is made without syncs on this thread: there is nothing in it to lose yet, and
            // the log takes the table, so the checkpoint worker, as it starts, copies it into the file and
            // syncs both. (Made the usual way, the mode switch and the table were two rollback-journal
            // commits of four syncs each, a few milliseconds of a phone's first start.)
            if (!inMemory && !(Exec("PRAGMA synchronous = OFF", why) && SetJournal(why, "OFF")))
                return OpenResult::Failed;
            const std::string create =
                "BEGIN; CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) "
                "WITHOUT ROWID; PRAGMA user_version = " +
                std::to_string(kSchemaVersion) + "; COMMIT;";
            if (!Exec(create.c_str(), why)) {
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                return OpenResult::Failed;
            }
            return OpenResult::Ok;
        }
        if (tables != std::vector<std::string>{"prefs"}) {
            *why = "not a preferences database (tables:";
            for (auto& t : tables) *why += " " + t;
            *why += ")";
            return OpenResult::Unusable;
        }
        if (userVersion != std::to_string(kSchemaVersion)) {
            *why = "unknown preferences schema version " + userVersion;
            return OpenResult::Unusable;
        }
        if (!QueryTexts(
                "SELECT name || ':' || type || ':' || pk FROM pragma_table_info('prefs') ORDER BY cid",
                &columns, &rc)) {
            *why = LastError();
            return Classify(rc);
        }
        if (columns != std::vector<std::string>{"key:TEXT:1", "type:INTEGER:0", "value::0"}) {
            *why = "the prefs table has unexpected columns";
            return OpenResult::Unusable;
        }
        return OpenResult::Ok;
    }

    // Opens and checks the database; on failure nothing is left open and *why says what went wrong.
    OpenResult OpenDatabase(const std::string& path, bool memory, std::string* why) {
        OpenResult result = TryOpenDatabase(path, memory, why);
        if (result != OpenResult::Ok) CloseDatabase();
        return result;
    }

    OpenResult TryOpenDatabase(const std::string& path, bool memory, std::string* why) {
        folderUnsynced = !memory && !Exists(path);
        unflushed = false;
        lockWait = {};
        int rc = sqlite3_open_v2(path.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            *why = LastError();
            return Classify(rc);
        }
        inMemory = memory;
        if (!memory) sqlite3_busy_handler(db, &Impl::OnBusy, &lockWait);
        // Everything up to the schema check only reads, and closing must not checkpoint or remove a log
        // either, so a file that is not ours is moved aside exactly as it was found.
        if (!memory) KeepFilesOnClose(true);
        std::vector<std::string> check;
        if (!QueryTexts("PRAGMA integrity_check(5)", &check, &rc)) {
            *why = LastError();
            return Classify(rc);
        }
        if (check != std::vector<std::string>{"ok"}) {
            *why = "integrity check failed:";
            for (auto& line : check) *why += " " + line;
            return OpenResult::Unusable;
        }
        OpenResult schema = CheckSchema(why);
        if (schema != OpenResult::Ok) return schema;
        // From here on the file is a sound store of ours: whatever fails, it stays where it is.
        if (sqlite3_db_readonly(db, "main") == 1) {
            *why = "the database is read-only";
            return OpenResult::Failed;
        }
        if (!memory && !SetJournal(why)) return OpenResult::Failed;
        // Nothing is written here: the first commit of a log syncs its header and the folder, and the
        // checkpoint worker makes that commit as it starts (WalCheckpointer.h), neither on the way through
        // opening nor inside the first coin collected.
        if (!Prepare(why)) return OpenResult::Failed;
        if (!memory) KeepFilesOnClose(false);
#ifdef __EMSCRIPTEN__
        // In a page the file lives in memory; every commit asks for a copy in the browser's storage.
        if (!memory)
            sqlite3_commit_hook(
                db,
                [](void*) {
                    WebStorage::MarkChanged();
                    return 0;
                },
                nullptr);
#endif
        if (!memory) {
            checkpointer = WalCheckpointer::Create(db, path);
            sqlite3_wal_hook(db, &Impl::OnWalCommit, this);
        }
        return OpenResult::Ok;
    }

    void KeepFilesOnClose(bool keep) {
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, keep ? 1 : 0, nullptr);
        int persist = keep ? 1 : 0;
        sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    }

    // WAL with synchronous=NORMAL: each commit is one append to the log, durable across a crash of the
    // process without an fsync per write; the sync happens at checkpoints.
    bool SetJournal(std::string* why, const char* synchronous = "NORMAL") {
#ifdef __EMSCRIPTEN__
        // No shared memory for the WAL index there; an exclusive connection keeps it on the heap.
        if (!Exec("PRAGMA locking_mode = EXCLUSIVE", why)) return false;
#endif
        std::vector<std::string> mode;
        int rc = SQLITE_OK;
        if (!QueryTexts("PRAGMA journal_mode = WAL", &mode, &rc)) {
            *why = LastError();
            return false;
        }
        if (mode != std::vector<std::string>{"wal"}) {
            // Some file systems cannot map the WAL index; a rollback journal is slower but as safe.
            Log::Warning("Preferences: write-ahead log unavailable, using journal mode " +
                         (mode.empty() ? std::string("?") : mode.front()));
        }
        return Exec((std::string("PRAGMA synchronous = ") + synchronous).c_str(), why);
    }

    bool Prepare(std::string* why) {
        struct {
            sqlite3_stmt** stmt;
            const char* sql;
        } statements[] = {
            {&setStmt, "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)"},
            {&getStmt, "SELECT type, value FROM prefs WHERE key = ?1"},
            {&deleteStmt, "DELETE FROM prefs WHERE key = ?1"},
            {&deleteAllStmt, "DELETE FROM prefs"},
            {&keysStmt, "SELECT key FROM prefs ORDER BY key"},
        };
        for (auto& s : statements) {
            if (sqlite3_prepare_v3(db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr) != SQLITE_OK) {
                *why = LastError();
                return false;
            }
        }
        return true;
    }

    void CloseDatabase() {
        checkpointer.reset();  // its connection goes first, so closing ours stays the last close
        for (sqlite3_stmt** stmt : {&setStmt, &getStmt, &deleteStmt, &deleteAllStmt, &keysStmt}) {
            sqlite3_finalize(*stmt);
            *stmt = nullptr;
        }
        if (db != nullptr) sqlite3_close_v2(db);
        db = nullptr;
        inMemory = false;
    }

    void Flush() {
        if (db == nullptr || inMemory) return;
        // Nothing of ours is waiting to reach the device (what the worker writes itself only restarts the
        // log): a quit flushes once and the close after it does not do it all again.
        if (!unflushed && !folderUnsynced) return;
        // With synchronous=NORMAL a checkpoint syncs the log before and the database after copying. One
        // from the background would make this one busy, so that one finishes first.
        if (checkpointer) checkpointer->Pause();
        int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        if (checkpointer) checkpointer->Resume();
        if (rc != SQLITE_OK) {
            Log::Error("Preferences: flush failed: " + LastError());
            return;
        }
        unflushed = false;
        if (folderUnsynced) SyncFolder(folder);
        folderUnsynced = false;
    }

    // Binds the key and the type, lets bindValue bind the value, and commits.
    template <class BindValue>
    void Write(const std::string& key, PrefType type, BindValue bindValue) {
        if (db == nullptr) {
            Log::Error("Preferences: the store is not open; " + Quoted(key) + " was not saved");
            savingFails = true;
            return;
        }
        StatementUse use(setStmt);
        int rc = BindText(setStmt, 1, key) ? SQLITE_OK : SQLITE_TOOBIG;
        if (rc == SQLITE_OK) rc = sqlite3_bind_int(setStmt, 2, static_cast<int>(type));
        if (rc == SQLITE_OK) rc = bindValue(setStmt);
        if (rc == SQLITE_OK) rc = Step(setStmt);
        // A value too big to bind says nothing about the disk.
        if (rc != SQLITE_TOOBIG) savingFails = rc != SQLITE_DONE;
        if (rc != SQLITE_DONE) {
            Log::Error("Preferences: could not save " + Quoted(key) + ": " +
                       (rc == SQLITE_TOOBIG ? std::string(sqlite3_errstr(rc)) : LastError()));
        }
    }

    // Runs a key-only statement (delete).
    void RunForKey(sqlite3_stmt* stmt, const std::string& key, const char* what) {
        if (db == nullptr) return;
        StatementUse use(stmt);
        int rc = BindText(stmt, 1, key) ? Step(stmt) : SQLITE_TOOBIG;
        if (rc != SQLITE_TOOBIG) savingFails = rc != SQLITE_DONE;
        if (rc != SQLITE_DONE)
            Log::Error(std::string("Preferences: could not ") + what + " " + Quoted(key) + ": " +
                       LastError());
    }

    StoredValue Fetch(const std::string& key) {
        StoredValue out;
        if (db == nullptr) return out;
        StatementUse use(getStmt);
        int rc = BindText(getStmt, 1, key) ? Step(getStmt) : SQLITE_DONE;
        if (rc == SQLITE_DONE) return out;
        if (rc != SQLITE_ROW) {
            Log::Error("Preferences: could not read " + Quoted(key) + ": " + LastError());
            return out;
        }
        out.present = true;
        const int declared = sqlite3_column_int(getStmt, 0);
        const int storage = sqlite3_column_type(getStmt, 1);
        // Rows are checked against their declared type, since the file may have been edited by hand.
        switch (declared) {
            case static_cast<int>(PrefType::Int): {
                out.type = PrefType::Int;
                sqlite3_int64 v = sqlite3_column_int64(getStmt, 1);
                out.readable = storage == SQLITE_INTEGER && v >= std::numeric_limits<int>::min() &&
                               v <= std::numeric_limits<int>::max();
                if (out.readable) out.intValue = static_cast<int>(v);
                break;
            }
            case static_cast<int>(PrefType::Float): {
                out.type = PrefType::Float;
                // SQLite keeps no NaN: it turns one into NULL, so NULL here means NaN.
                if (storage == SQLITE_NULL) {
                    out.floatValue = std::numeric_limits<float>::quiet_NaN();
                    break;
                }
                double v = sqlite3_column_double(getStmt, 1);
                out.readable = (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER) &&
                               (std::isinf(v) || std::fabs(v) <= std::numeric_limits<float>::max());
                if (out.readable) out.floatValue = static_cast<float>(v);
                break;
            }
            case static_cast<int>(PrefType::String): {
                out.type = PrefType::String;
                out.readable = storage == SQLITE_TEXT;
                if (out.readable) {
                    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(getStmt, 1));
                    out.stringValue.assign(text != nullptr ? text : "",
                                           static_cast<size_t>(sqlite3_column_bytes(getStmt, 1)));
                }
                break;
            }
            default:
                out.type = PrefType::None;
                out.readable = false;
                break;
        }
        return out;
    }

    // Warns the first time a key is read as a type it does not hold, or holds something unreadable.
    bool Usable(const std::string& key, const StoredValue& value, PrefType asked) {
        if (!value.present) return false;
        if (value.readable && value.type == asked) return true;
        if (!warnedKeys.insert(key).second) return false;
        if (!value.readable) {
            std::string held = value.type == PrefType::None
                                   ? std::string("a value of unknown type")
                                   : std::string("an unreadable ") + TypeName(value.type);
            Log::Warning("Preferences: " + Quoted(key) + " holds " + held + ", asked for " + TypeName(asked) +
                         "; returning the default");
        } else {
            Log::Warning("Preferences: " + Quoted(key) + " holds " + TypeName(value.type) + ", asked for " +
                         TypeName(asked) + "; returning the default");
        }
        return false;
    }
};

PreferencesStore::PreferencesStore() : _impl(std::make_unique<Impl>()) {}

PreferencesStore::~PreferencesStore() {
    Close();
}

bool PreferencesStore::Open(const std::string& folder, std::string* error) {
    Close();
    auto fail = [error](const std::string& message) {
        Log::Error(message);
        if (error != nullptr) *error = message;
        return false;
    };
    if (folder.empty()) return fail("Preferences: no data folder given");

    const fs::path dir(folder);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) {
        return fail("Preferences: cannot create the data folder " + folder + ": " +
                    (ec ? ec.message() : std::string("a file of that name is in the way")));
    }
    std::string message;
    int lockFd = -1;
    if (!LockFolder(dir, &lockFd, &message)) return fail(message);

    const std::string dbPath = (dir / kDatabaseName).string();
    auto giveUp = [&](const std::string& text) {
        UnlockFolder(lockFd);
        return fail(text);
    };
    std::string why;
    Impl::OpenResult result = _impl->OpenDatabase(dbPath, false, &why);
    if (result == Impl::OpenResult::Failed) return giveUp("Preferences: cannot open " + dbPath + ": " + why);
    if (result == Impl::OpenResult::Newer) {
        // Not damaged, only beyond us: kept whole under a name that says which version wrote it.
        std::string moved, moveWhy;
        if (!MoveAside(dbPath, "newer-v" + std::to_string(_impl->newerVersion), &moved, &moveWhy)) {
            return giveUp("Preferences: " + dbPath + " was written by a newer version of the game (" + why +
                          ") and was left as it is: " + moveWhy);
        }
        Log::Warning("Preferences: " + dbPath + " was written by a newer version of the game (" + why +
                     "); kept it aside as " + moved + " and started an empty store");
        _impl->newerKeptAside = moved;
        result = _impl->OpenDatabase(dbPath, false, &why);
        if (result != Impl::OpenResult::Ok)
            return giveUp("Preferences: cannot create " + dbPath +
                          " after keeping the old one aside: " + why);
    }
    if (result == Impl::OpenResult::Unusable) {
        if (!Exists(dbPath)) return giveUp("Preferences: cannot create " + dbPath + ": " + why);
        std::string moved, moveWhy;
        if (!MoveAside(dbPath, "corrupt", &moved, &moveWhy)) {
            return giveUp("Preferences: " + dbPath + " is unusable (" + why +
                          ") and was left as it is: " + moveWhy);
        }
        Log::Error("Preferences: " + dbPath + " is unusable (" + why + "); moved it to " + moved +
                   " and started an empty store");
        result = _impl->OpenDatabase(dbPath, false, &why);
        if (result != Impl::OpenResult::Ok)
            return giveUp("Preferences: cannot create " + dbPath + " after moving the old one aside: " + why);
    }
    _impl->lockFd = lockFd;
    _impl->folder = dir.string();
    _impl->warnedKeys.clear();
    return true;
}

bool PreferencesStore::OpenInMemory() {
    Close();
    std::string why;
    if (_impl->OpenDatabase(":memory:", true, &why) != Impl::OpenResult::Ok) {
        Log::Error("Preferences: cannot create an in-memory store: " + why);
        return false;
    }
    return true;
}

void PreferencesStore::Close() {
    // The worker stops first: what it would start after the flush would only be copied back again by
    // SQLite's close.
    _impl->checkpointer.reset();
    if (_impl->db != nullptr) _impl->Flush();
    _impl->CloseDatabase();
    UnlockFolder(_impl->lockFd);
    _impl->lockFd = -1;
    _impl->folder.clear();
    _impl->warnedKeys.clear();
    _impl->savingFails = false;
    _impl->newerKeptAside.clear();
}

bool PreferencesStore::IsOpen() const {
    return _impl->db != nullptr;
}

const std::string& PreferencesStore::Folder() const {
    return _impl->folder;
}

void PreferencesStore::SetInt(const std::string& key, int value) {
    _impl->Write(key, PrefType::Int, [value](sqlite3_stmt* s) { return sqlite3_bind_int(s, 3, value); });
}

void PreferencesStore::SetFloat(const std::string& key, float value) {
    // Binding NaN stores NULL, which Fetch reads back as NaN.
    _impl->Write(key, PrefType::Float,
                 [value](sqlite3_stmt* s) { return sqlite3_bind_double(s, 3, static_cast<double>(value)); });
}

void PreferencesStore::SetString(const std::string& key, const std::string& value) {
    _impl->Write(key, PrefType::String,
                 [&value](sqlite3_stmt* s) { return BindText(s, 3, value) ? SQLITE_OK : SQLITE_TOOBIG; });
}

int PreferencesStore::GetInt(const std::string& key, int defaultValue) {
    StoredValue v = _impl->Fetch(key);
    return _impl->Usable(key, v, PrefType::Int) ? v.intValue : defaultValue;
}

float PreferencesStore::GetFloat(const std::string& key, float defaultValue) {
    StoredValue v = _impl->Fetch(key);
    return _impl->Usable(key, v, PrefType::Float) ? v.floatValue : defaultValue;
}

std::string PreferencesStore::GetString(const std::string& key, const std::string& defaultValue) {
    StoredValue v = _impl->Fetch(key);
    return _impl->Usable(key, v, PrefType::String) ? std::move(v.stringValue) : defaultValue;
}

bool PreferencesStore::HasKey(const std::string& key) {
    return _impl->Fetch(key).present;
}

PrefType PreferencesStore::TypeOf(const std::string& key) {
    return _impl->Fetch(key).type;
}

void PreferencesStore::DeleteKey(const std::string& key) {
    _impl->RunForKey(_impl->deleteStmt, key, "delete");
}

void PreferencesStore::DeleteAll() {
    if (_impl->db == nullptr) return;
    StatementUse use(_impl->deleteAllStmt);
    _impl->savingFails = _impl->Step(_impl->deleteAllStmt) != SQLITE_DONE;
    if (_impl->savingFails) Log::Error("Preferences: could not delete every key: " + _impl->LastError());
}

bool PreferencesStore::SavingFails() const {
    return _impl->savingFails;
}

const std::string& PreferencesStore::NewerStoreKeptAside() const {
    return _impl->newerKeptAside;
}

LockWaits PreferencesStore::LockWaitsSinceOpen() const {
    return {_impl->lockWait.count,
            std::chrono::duration<double, std::micro>(_impl->lockWait.longest).count()};
}

int PreferencesStore::BackgroundCheckpoints() const {
    return _impl->checkpointer ? _impl->checkpointer->completed() : 0;
}

void PreferencesStore::Flush() {
    _impl->Flush();
}

std::vector<std::string> PreferencesStore::Keys() {
    std::vector<std::string> keys;
    if (_impl->db == nullptr) return keys;
    StatementUse use(_impl->keysStmt);
    int rc;
    while ((rc = _impl->Step(_impl->keysStmt)) == SQLITE_ROW) {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_impl->keysStmt, 0));
        keys.emplace_back(text != nullptr ? text : "",
                          static_cast<size_t>(sqlite3_column_bytes(_impl->keysStmt, 0)));
    }
    if (rc != SQLITE_DONE) Log::Error("Preferences: could not list the keys: " + _impl->LastError());
    return keys;
}

PreferencesStore& Prefs::Store() {
    // Never destroyed: it must outlive any static that saves while it is torn down. The runner closes it at
    // quit, and every write is already committed if it does not.
    static PreferencesStore* store = [] {
        auto* s = new PreferencesStore();
        s->OpenInMemory();
        return s;
    }();
    return *store;
}

bool Prefs::Open(const std::string& folder, std::string* error) {
    PreferencesStore& store = Store();
    if (store.Open(folder, error)) return true;
    store.OpenInMemory();
    return false;
}

void Prefs::Close() {
    Store().Close();
    Store().OpenInMemory();
}

}  // namespace engine
