/*
 * Exercises a typed key/value store kept in the SQLite file prefs.db: exact values, type
 * mismatches, the write-ahead log, unusable files, the lock on the folder and failing writes. The
 * fixture supplies a fresh folder, a log capture and a closed store; most tests open it, act, then
 * reopen it to prove that the values come from disk. Tests that need a second process fork while
 * the parent has no store open in the folder, because an SQLite connection must not be carried
 * across a fork. Children report through pipes or exit codes, since a gtest failure inside them
 * would not reach the parent.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <thread>

#include "engine/core/Log.h"
#include "engine/platform/PreferencesStore.h"
#include "support/TestSupport.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class TempFolder {
public:
    // The counter separates folders within one process; the process id and the random number
    // separate test programs running at the same time.
    TempFolder() {
        static std::atomic<int> counter{0};
        std::random_device rd;
        _path = fs::temp_directory_path() / ("zorb-prefs-" + std::to_string(::getpid()) + "-" +
                                             std::to_string(counter++) + "-" + std::to_string(rd()));
        fs::create_directories(_path);
    }
    // The overload with an error code does not throw when a file cannot be removed; an exception
    // leaving a destructor would end the whole test program.
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(_path, ec);
    }
    // A copy would delete the folder a second time, or while the other object still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string Str() const { return _path.string(); }
    std::string File(const std::string& name) const { return (_path / name).string(); }
    const fs::path& Path() const { return _path; }

private:
    fs::path _path;
};

// A file that cannot be opened gives an empty string, so a caller that needs the file to exist has
// to check for that.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates first, so a shorter text leaves nothing of the previous content behind.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Compares floats by representation: 0.0f == -0.0f is true, yet their bits differ, and a lost sign
// must be noticed.
uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// Pipe helpers for the forked children; they never throw and never use gtest.
bool WriteAll(int fd, const void* data, size_t size) {
    // write may accept only part of the data, so the pointer and the remaining size advance by
    // what was taken; a call interrupted by a signal is repeated.
    auto* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Also false at the end of the pipe, which arrives once every write end is closed. A record cut
// short counts as a failure, so callers must not use the data then.
bool ReadAll(int fd, void* data, size_t size) {
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The length goes first, as four bytes in the machine's own order, so the reader knows where the
// text ends. Both sides are the same program, so the order agrees.
bool WriteString(int fd, const std::string& s) {
    uint32_t size = static_cast<uint32_t>(s.size());
    return WriteAll(fd, &size, sizeof size) && WriteAll(fd, s.data(), s.size());
}

bool ReadString(int fd, std::string* s) {
    uint32_t size = 0;
    if (!ReadAll(fd, &size, sizeof size)) return false;
    s->resize(size);
    return ReadAll(fd, s->data(), size);
}

// Hands back the raw wait status; callers take it apart with WIFEXITED or WIFSIGNALED, because an
// exit code and a fatal signal are encoded differently.
int WaitForChild(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Members are destroyed in reverse order, so the store goes first, while the log capture and the
// folder still exist. Reordering them would remove the folder under an open store.
class PrefsTest : public ::testing::Test {
protected:
    TempFolder dir;
    LogCapture log;
    PreferencesStore store;

    // Closing first makes the reads that follow depend on what reached the file. A failed ASSERT
    // here leaves only this helper, not the test that called it.
    void Reopen() {
        store.Close();
        ASSERT_TRUE(store.Open(dir.Str()));
    }
};

TEST_F(PrefsTest, ValuesRoundTripExactlyByTypeAndSurviveReopening) {
    // Covers both zeros, the smallest denormals, the extremes and the infinities. 16777217 is 2^24
    // + 1, which a float cannot hold, so the literal itself is already rounded to 16777216 before
    // it is stored.
    const std::vector<float> floats = {0.0f,
                                       -0.0f,
                                       1.0f,
                                       -2.75f,
                                       0.1f,
                                       3.14159274f,
                                       std::numeric_limits<float>::denorm_min(),
                                       -std::numeric_limits<float>::denorm_min(),
                                       std::numeric_limits<float>::min(),
                                       std::numeric_limits<float>::max(),
                                       std::numeric_limits<float>::lowest(),
                                       std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity(),
                                       16777217.0f,
                                       1e-30f,
                                       -7.5e30f};
    const std::vector<int> ints = {
        0, 1, -1, 42, 1 << 24, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
    // The explicit length 3 keeps the zero byte inside "a\0b"; built from the literal alone the
    // string would end after "a". The quotes and the SQL text must come back as plain data.
    const std::vector<std::string> strings = {"",
                                              "coins",
                                              "Zörblings — 金币 🪙 ✓",
                                              std::string("a\0b", 3),
                                              "quote ' and \"double\"; DROP TABLE prefs;--",
                                              std::string(200000, 'x')};

    ASSERT_TRUE(store.Open(dir.Str()));
    EXPECT_EQ(store.Folder(), dir.Str());
    for (size_t i = 0; i < floats.size(); ++i) store.SetFloat("f" + std::to_string(i), floats[i]);
    for (size_t i = 0; i < ints.size(); ++i) store.SetInt("i" + std::to_string(i), ints[i]);
    for (size_t i = 0; i < strings.size(); ++i) store.SetString("s" + std::to_string(i), strings[i]);
    // Kept out of the list because NaN differs from itself. Only its being a NaN and its type are
    // checked, not its exact bits.
    store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    store.SetString("ключ 🔑", "unicode key");
    // The empty string is a key like any other, and it has to survive reopening as well.
    store.SetInt("", 7);
    // Writing another type replaces the value and its type.
    store.SetInt("changes", 1);
    store.SetString("changes", "now a string");

    // Run once on the open store and once after reopening. The defaults given for the lists, 99
    // and "default", occur in none of them, so a lost entry cannot pass as a match.
    auto verify = [&](const char* when) {
        SCOPED_TRACE(when);
        for (size_t i = 0; i < floats.size(); ++i) {
            std::string key = "f" + std::to_string(i);
            EXPECT_EQ(store.TypeOf(key), PrefType::Float) << key;
            EXPECT_EQ(Bits(store.GetFloat(key, 99.0f)), Bits(floats[i])) << key << " = " << floats[i];
        }
        for (size_t i = 0; i < ints.size(); ++i) {
            std::string key = "i" + std::to_string(i);
            EXPECT_EQ(store.TypeOf(key), PrefType::Int) << key;
            EXPECT_EQ(store.GetInt(key, 99), ints[i]) << key;
        }
        for (size_t i = 0; i < strings.size(); ++i) {
            std::string key = "s" + std::to_string(i);
            EXPECT_EQ(store.TypeOf(key), PrefType::String) << key;
            EXPECT_EQ(store.GetString(key, "default"), strings[i]) << key;
        }
        EXPECT_EQ(store.TypeOf("nan"), PrefType::Float);
        EXPECT_TRUE(std::isnan(store.GetFloat("nan", 1.0f)));
        EXPECT_EQ(store.GetString("ключ 🔑"), "unicode key");
        EXPECT_EQ(store.GetInt(""), 7);
        EXPECT_EQ(store.TypeOf("changes"), PrefType::String);
        EXPECT_EQ(store.GetString("changes"), "now a string");
    };
    verify("while open");
    Reopen();
    verify("after reopening");
    EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0);
}

TEST_F(PrefsTest, TypeMismatchGivesTheDefaultAndOneWarningPerKey) {
    ASSERT_TRUE(store.Open(dir.Str()));
    store.SetInt("coins", 5);
    store.SetFloat("volume", 0.5f);
    store.SetString("name", "Zed");

    // Three rounds of five mismatched reads make 15 mismatches over three keys. "coins" and "name"
    // are each asked for in two wrong types, yet only the first mismatch of a key is logged, which
    // leaves 3 warnings.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(store.GetFloat("coins", 2.5f), 2.5f);
        EXPECT_EQ(store.GetString("coins", "none"), "none");
        EXPECT_EQ(store.GetInt("volume", -3), -3);
        EXPECT_EQ(store.GetInt("name", 11), 11);
        EXPECT_EQ(store.GetFloat("name", 1.5f), 1.5f);
    }
    EXPECT_EQ(log.Count(LogLevel::Warning), 3);
    EXPECT_EQ(log.Count(LogLevel::Warning, "\"coins\" holds int, asked for float"), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, "\"volume\" holds float, asked for int"), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, "\"name\" holds string, asked for int"), 1);

    // The stored values are untouched, and an absent key is not worth a warning.
    EXPECT_EQ(store.GetInt("coins"), 5);
    EXPECT_EQ(store.GetFloat("volume"), 0.5f);
    EXPECT_EQ(store.GetString("name"), "Zed");
    EXPECT_EQ(store.GetInt("missing", 9), 9);
    EXPECT_EQ(store.GetString("missing", "d"), "d");
    EXPECT_EQ(log.Count(LogLevel::Warning), 3);

    // A newly opened store warns afresh.
    Reopen();
    // The same mismatch as in the first round: three warnings before reopening and one more after
    // it make 4.
    EXPECT_EQ(store.GetFloat("coins", 2.5f), 2.5f);
    EXPECT_EQ(log.Count(LogLevel::Warning), 4);
}

TEST_F(PrefsTest, RowsEditedByHandGiveTheDefaultWithAWarning) {
    ASSERT_TRUE(store.Open(dir.Str()));
    // The first open is there to have the store create its own table; it is closed again before a
    // plain SQLite connection edits the rows.
    store.Close();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.File("prefs.db").c_str(), &db), SQLITE_OK);
    // Each row breaks a different rule: 5000000000 is above the int maximum of 2147483647, 1e300
    // is above the largest float (about 3.4e38), 'five' and the blob do not fit their type code,
    // and 9 is no code the store knows.
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO prefs VALUES ('huge', 1, 5000000000), ('text int', 1, 'five'), "
                           "('odd type', 9, 1), ('wide float', 2, 1e300), ('blob', 3, x'00ff')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    ASSERT_TRUE(store.Open(dir.Str()));
    EXPECT_EQ(store.GetInt("huge", -1), -1);
    EXPECT_EQ(store.GetInt("text int", -1), -1);
    EXPECT_EQ(store.GetInt("odd type", -1), -1);
    EXPECT_EQ(store.GetFloat("wide float", -1.0f), -1.0f);
    EXPECT_EQ(store.GetString("blob", "d"), "d");
    // One warning for each of the five rows.
    EXPECT_EQ(log.Count(LogLevel::Warning), 5);
    EXPECT_EQ(log.Count(LogLevel::Warning, "\"odd type\" holds a value of unknown type"), 1);
    EXPECT_TRUE(store.HasKey("odd type"));
    // None therefore does not prove that a key is absent; HasKey has to be asked for that.
    EXPECT_EQ(store.TypeOf("odd type"), PrefType::None);
    // The type comes from the row's type code alone, so it is still Int although the value is out
    // of range.
    EXPECT_EQ(store.TypeOf("huge"), PrefType::Int);
}

// The log's index (the -shm file): the newest frame at byte 16, the frames copied back at byte 96.
uint32_t ShmWord(const std::string& shm, size_t offset) {
    // Zero is returned for a missing or short file too, the same as for a log with no frames. The
    // test first requires a large count at this offset, which shows that the file can be read.
    std::ifstream in(shm, std::ios::binary);
    uint32_t v = 0;
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(&v), sizeof v);
    return in ? v : 0;
}

// Past the checkpoint point the log is copied back into the database by the worker (not inside a write),
// and once all of it is back the worker starts it over by itself: the game's next write only appends to
// it, with no sync of a new header. Nothing written is lost on the way.
TEST_F(PrefsTest, ALongLogIsCopiedBackAndStartedOverInTheBackgroundAndLosesNothing) {
#if defined(__EMSCRIPTEN__)
    // The index is mapped memory there, written to the -shm file only when unmapped: nothing to read.
    GTEST_SKIP() << "the web build's log index is not in its -shm file";
#endif
    ASSERT_TRUE(store.Open(dir.Str()));
    // Spread over 40 keys, so most writes replace an earlier value. The check that follows expects
    // at least one frame for every write, 1500 in all.
    for (int i = 0; i < 1500; ++i) store.SetInt("k" + std::to_string(i % 40), i);
    const std::string shm = dir.File("prefs.db-shm");
    ASSERT_GE(ShmWord(shm, 16), 1500u) << "the log's index is not where this test reads it";
    // The worker runs on its own schedule, so this polls: up to 2000 waits of 5 ms, about 10
    // seconds, ending at the first checkpoint.
    for (int waited = 0; store.BackgroundCheckpoints() == 0 && waited < 2000; ++waited) ::usleep(5000);
    EXPECT_GT(store.BackgroundCheckpoints(), 0);
    // SQLite starts a log over only once every frame of it is in the database.
    bool restarted = false;
    // Up to 400 waits of 5 ms, about 2 seconds. No write is made meanwhile, as a write could start
    // the log over itself and hide a worker that did not.
    for (int waited = 0; !restarted && waited < 400; ++waited) {
        restarted = ShmWord(shm, 16) < 10;
        if (!restarted) ::usleep(5000);
    }
    EXPECT_TRUE(restarted) << "the log was not started over before the next write";
    store.SetInt("tick", 1);
    // One small write adds only a few frames to a log that was started over; one that was not
    // would still count 1500 or more.
    EXPECT_LT(ShmWord(shm, 16), 10u) << "the next write did not append to the started log";
    Reopen();
    // The expected value is the last i below 1500 with i % 40 == k. For k = 19 it is 1499 - 1480 %
    // 40 = 1499; for k = 20 it is 1499 - 1479 % 40 = 1499 - 39 = 1460.
    for (int k = 0; k < 40; ++k)
        EXPECT_EQ(store.GetInt("k" + std::to_string(k)), 1499 - (1499 - k) % 40) << k;
    EXPECT_EQ(store.GetInt("tick"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error) + log.Count(LogLevel::Warning), 0);
}

// The checkpoint worker's connection takes the log's write lock for a moment now and then; a write that
// meets it waits it out instead of failing with "database is locked" and losing the value.
TEST_F(PrefsTest, AWriteWaitsOutALockAnotherConnectionHoldsForAMoment) {
#if defined(__EMSCRIPTEN__)
    GTEST_SKIP() << "no second thread in the web build";
#endif
    ASSERT_TRUE(store.Open(dir.Str()));
    store.SetInt("coins", 1);
    // The thread only records its result here; the test's own thread judges it after the join.
    std::atomic<bool> holding{false};
    std::atomic<int> holderRc{SQLITE_OK};
    std::thread holder([&] {
        sqlite3* other = nullptr;
        int rc = sqlite3_open_v2(dir.File("prefs.db").c_str(), &other, SQLITE_OPEN_READWRITE, nullptr);
        // The store's own checkpoint worker may hold the lock for a moment just then.
        if (rc == SQLITE_OK) rc = sqlite3_busy_timeout(other, 2000);
        // IMMEDIATE takes the write lock at once; a plain BEGIN would take it only at the first
        // write, and nothing would be held.
        if (rc == SQLITE_OK) rc = sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // The result is stored before the flag, so whoever sees the flag also sees the result. The
        // flag is raised after a failure too, or the loop waiting for it would never end.
        holderRc = rc;
        holding = true;
        if (rc == SQLITE_OK) {
            // Long enough for the store's next write to run into the lock, and short enough for it
            // to wait the lock out.
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        }
        sqlite3_close(other);
    });
    while (!holding) std::this_thread::yield();
    store.SetInt("coins", 2);
    store.SetFloat("CoinsCount", 2.5f);
    // Joined before the first ASSERT that follows: an ASSERT leaves the function, and destroying a
    // thread that was not joined ends the program.
    holder.join();
    ASSERT_EQ(holderRc, SQLITE_OK) << "the other connection could not take the write lock";
    // The message is built only when the check fails, that is when an error was logged, so front()
    // then has an entry to return.
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << log.Messages().front().text;
    EXPECT_FALSE(store.SavingFails());
    // The wait is on record for the benchmark that looks for such waits in the slowest writes.
    const LockWaits waits = store.LockWaitsSinceOpen();
    // Without at least one recorded wait the writes would have missed the lock, and the checks
    // above would prove nothing about waiting.
    EXPECT_GE(waits.count, 1);
    EXPECT_GT(waits.longestMicros, 0.0);
    Reopen();
    EXPECT_EQ(store.LockWaitsSinceOpen().count, 0) << "a new open starts counting afresh";
    EXPECT_EQ(store.GetInt("coins"), 2);
    EXPECT_EQ(store.GetFloat("CoinsCount"), 2.5f);
}

TEST_F(PrefsTest, KeysCanBeListedCheckedAndDeleted) {
    ASSERT_TRUE(store.Open(dir.Str()));
    store.SetInt("b", 1);
    store.SetString("a", "x");
    store.SetFloat("c", 2.0f);
    store.SetInt("B", 3);
    // Keys come back in byte order, so "B" (0x42) stands before "a" (0x61), and keys that differ
    // only in case are separate.
    EXPECT_EQ(store.Keys(), (std::vector<std::string>{"B", "a", "b", "c"}));
    EXPECT_TRUE(store.HasKey("a"));
    EXPECT_FALSE(store.HasKey("A"));
    EXPECT_EQ(store.TypeOf("zzz"), PrefType::None);

    store.DeleteKey("b");
    // Deleting an absent key is no error; the error count at the end has to stay 0.
    store.DeleteKey("never there");
    EXPECT_FALSE(store.HasKey("b"));
    EXPECT_EQ(store.GetInt("b", -1), -1);
    EXPECT_EQ(store.Keys(), (std::vector<std::string>{"B", "a", "c"}));

    Reopen();
    // Reopening after each kind of deletion shows that the removal reached the file and not just
    // the open store.
    EXPECT_EQ(store.Keys(), (std::vector<std::string>{"B", "a", "c"}));
    store.DeleteAll();
    EXPECT_TRUE(store.Keys().empty());
    Reopen();
    EXPECT_TRUE(store.Keys().empty());
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(PrefsTest, EveryAcknowledgedWriteSurvivesSigkill) {
    ZORB_SKIP_WITHOUT_PROCESSES();
    // Each side closes the pipe end it does not use. If the parent kept its write end, the loop
    // that drains the pipe after the kill would never see the end and would hang.
    int acks[2];
    ASSERT_EQ(::pipe(acks), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(acks[0]);
        PreferencesStore writer;
        // _exit skips destructors. A normal return would run the child's copy of the fixture and
        // delete the folder the parent still needs.
        if (!writer.Open(dir.Str())) ::_exit(2);
        // Writes until killed; a write is acknowledged only once SetInt has returned.
        for (int32_t i = 0;; ++i) {
            writer.SetInt("key" + std::to_string(i), i);
            // Every hundredth round also writes 3000 bytes of one letter chosen by the index: for
            // i = 100, 100 % 26 is 22, which gives 'w'. It comes before the acknowledgement, so an
            // acknowledged i vouches for both values.
            if (i % 100 == 0) writer.SetString("text" + std::to_string(i), std::string(3000, 'a' + i % 26));
            if (!WriteAll(acks[1], &i, sizeof i)) ::_exit(3);
        }
    }
    ::close(acks[1]);
    // Enough writes for the log to pass an automatic checkpoint before the kill.
    const int32_t wanted = 3000;
    // -1 stands for no acknowledgement yet, so last + 1 is the number of acknowledged writes.
    int32_t last = -1, value = 0;
    while (last + 1 < wanted && ReadAll(acks[0], &value, sizeof value)) last = value;
    ::kill(child, SIGKILL);
    // The child has to be gone before the pipe is drained: only then can nothing more be added,
    // and the reads end instead of waiting.
    int status = WaitForChild(child);
    // Acknowledgements already in the pipe count as well.
    while (ReadAll(acks[0], &value, sizeof value)) last = value;
    ::close(acks[0]);
    // Any other ending means the writer gave up by itself: exit code 2 if it could not open the
    // store, 3 if it could not acknowledge.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    ASSERT_GE(last + 1, wanted);

    ASSERT_TRUE(store.Open(dir.Str()));
    int missing = 0;
    // Checks up to the last acknowledged index only. The write after it may or may not have
    // reached the disk when the kill came, and either outcome is allowed.
    for (int32_t i = 0; i <= last; ++i) missing += store.GetInt("key" + std::to_string(i), -1) != i;
    EXPECT_EQ(missing, 0) << "of " << last + 1 << " acknowledged writes";
    for (int32_t i = 0; i <= last; i += 100)
        EXPECT_EQ(store.GetString("text" + std::to_string(i)), std::string(3000, 'a' + i % 26));
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

// Turns the store's database into something it must not use.
struct UnusableCase {
    // Also becomes part of the test's name, so it must stay unique among the cases after
    // punctuation and spaces turn into underscores.
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything; all they get
    // is the folder.
    void (*make)(const TempFolder& dir);
};

// Creates prefs.db if it is absent. Results are not checked here; a test using it relies on its
// own later checks to notice a file that was not made.
void MakeWithSql(const TempFolder& dir, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(dir.File("prefs.db").c_str(), &db);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Each case starts from an empty folder and leaves a prefs.db there that the store has to reject.
const UnusableCase kUnusableCases[] = {
    {"garbage with a log beside it",
     [](const TempFolder& dir) {
         // About 9 KB of text, more than a database header or a single 4096-byte page, with a log
         // file that must later move along with it.
         std::string junk;
         for (int i = 0; i < 500; ++i) junk += "not a database " + std::to_string(i) + "\n";
         WriteBytes(dir.File("prefs.db"), junk);
         WriteBytes(dir.File("prefs.db-wal"), "stale log");
     }},
    {"another program's database",
     [](const TempFolder& dir) {
         MakeWithSql(dir, "CREATE TABLE scores (name, points); INSERT INTO scores VALUES (1, 2)");
     }},
    {"prefs table with other columns",
     [](const TempFolder& dir) {
         // The schema version is set here, so a store that looked only at the version would accept
         // a table without its type column.
         MakeWithSql(dir, "CREATE TABLE prefs (key TEXT PRIMARY KEY, value); PRAGMA user_version = 1");
     }},
    {"our table without a schema version",
     [](const TempFolder& dir) {
         // The columns are right, but user_version keeps SQLite's default of 0, which has to be
         // enough for a refusal.
         MakeWithSql(dir,
                     "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) "
                     "WITHOUT ROWID; INSERT INTO prefs VALUES ('CoinsCount', 2, 5.0)");
     }},
    {"damaged page",
     [](const TempFolder& dir) {
         {
             // The inner scope destroys this store before the file is read and overwritten, so the
             // damage is done to a database no longer in use.
             PreferencesStore good;
             good.Open(dir.Str());
             for (int i = 0; i < 400; ++i) good.SetString("key" + std::to_string(i), std::string(200, 'v'));
         }
         std::string bytes = ReadBytes(dir.File("prefs.db"));
         const size_t page = 4096;
         // Overwrites the third page, bytes 8192 to 12287, and leaves the header intact, so the
         // damage shows only to a check that looks past the start. 400 values of 200 bytes fill
         // about 20 pages; the size test keeps the write inside the buffer.
         if (bytes.size() >= 4 * page) std::memset(bytes.data() + 2 * page, 0x5a, page);
         WriteBytes(dir.File("prefs.db"), bytes);
     }},
};

class UnusableDatabaseTest : public ::testing::TestWithParam<UnusableCase> {};

TEST_P(UnusableDatabaseTest, IsMovedAsideUntouchedAndTheStoreStartsEmpty) {
    TempFolder dir;
    GetParam().make(dir);
    // Copies are taken before the store sees the files, since opening a database can change it or
    // its log.
    const std::string original = ReadBytes(dir.File("prefs.db"));
    const bool hadLog = fs::exists(dir.File("prefs.db-wal"));
    const std::string originalLog = hadLog ? ReadBytes(dir.File("prefs.db-wal")) : "";
    ASSERT_FALSE(original.empty());

    // Created after the case was made, so messages from the store that the damaged-page case opens
    // are not counted.
    LogCapture log;
    PreferencesStore store;
    ASSERT_TRUE(store.Open(dir.Str()));
    EXPECT_TRUE(store.Keys().empty());

    std::vector<std::string> moved;
    for (auto& entry : fs::directory_iterator(dir.Path())) {
        std::string name = entry.path().filename().string();
        // rfind with position 0 tests for a prefix. The -wal and -shm companions are left out so
        // that the count covers main database files only.
        if (name.rfind("prefs.db.corrupt-", 0) == 0 && name.find("-wal") == std::string::npos &&
            name.find("-shm") == std::string::npos)
            moved.push_back(entry.path().string());
    }
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(ReadBytes(moved[0]), original);
    if (hadLog) {
        // SQLite pairs a log with its database by name, so the log must be moved under the same
        // new name to stay usable with it.
        EXPECT_EQ(ReadBytes(moved[0] + "-wal"), originalLog);
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, dir.File("prefs.db") + " is unusable"), 1);
    EXPECT_TRUE(log.Contains("moved it to " + moved[0]));

    // The new store is a healthy one.
    store.SetInt("fresh", 1);
    store.Close();
    ASSERT_TRUE(store.Open(dir.Str()));
    EXPECT_EQ(store.GetInt("fresh"), 1);
    // Still the one error from the first open: the replacement store must open without a complaint
    // of its own.
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnusableDatabaseTest, ::testing::ValuesIn(kUnusableCases),
                         [](const auto& info) {
                             std::string name;
                             // gtest allows only letters, digits and underscores in test names, so
                             // "another program's database" becomes "another_program_s_database".
                             // The cast is needed because isalnum is undefined for negative char
                             // values.
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// A newer version's store is no fault: it is kept whole, under a name that says which version wrote it
// (an update can still read it), with a warning rather than an error.
TEST_F(PrefsTest, ANewerVersionsStoreIsKeptAsideUnderItsOwnName) {
    MakeWithSql(
        dir,
        "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID; "
        "CREATE TABLE quests (id, done); INSERT INTO prefs VALUES ('CoinsCount', 2, 5000.0); "
        "PRAGMA user_version = 7");
    // Read before opening, so the file kept aside can be compared byte for byte with what the
    // other version left.
    const std::string original = ReadBytes(dir.File("prefs.db"));
    ASSERT_TRUE(store.Open(dir.Str()));
    EXPECT_TRUE(store.Keys().empty());

    // The prefix ends with a dot, which leaves out the fresh prefs.db and its "prefs.db-"
    // companions. Any other file set aside, a ".corrupt-" one included, would be counted and break
    // the expected 1.
    std::vector<std::string> kept;
    for (auto& entry : fs::directory_iterator(dir.Path()))
        if (entry.path().filename().string().rfind("prefs.db.", 0) == 0)
            kept.push_back(entry.path().string());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].rfind(dir.File("prefs.db.newer-v7-"), 0), 0u) << kept[0];
    EXPECT_EQ(ReadBytes(kept[0]), original);
    EXPECT_EQ(store.NewerStoreKeptAside(), kept[0]);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(log.Count(LogLevel::Warning,
                        "newer version of the game (schema version 7); kept it aside as " + kept[0]),
              1);

    // The fresh store opens plainly the next time, with nothing more kept aside.
    store.SetInt("fresh", 1);
    Reopen();
    EXPECT_EQ(store.GetInt("fresh"), 1);
    // The path describes the latest open only, so it is empty again once an open had nothing to
    // set aside.
    EXPECT_EQ(store.NewerStoreKeptAside(), "");
}

TEST_F(PrefsTest, DatabasesMovedAsideInTheSameSecondKeepTheirOwnNames) {
    // Each round overwrites the fresh store left by the previous one and has it moved aside. The
    // rounds follow each other so quickly that a name built from the second alone could repeat and
    // replace an earlier file.
    for (int i = 0; i < 3; ++i) {
        WriteBytes(dir.File("prefs.db"), "junk number " + std::to_string(i));
        ASSERT_TRUE(store.Open(dir.Str()));
        store.Close();
    }
    std::vector<std::string> contents;
    for (auto& entry : fs::directory_iterator(dir.Path()))
        if (entry.path().filename().string().rfind("prefs.db.corrupt-", 0) == 0)
            contents.push_back(ReadBytes(entry.path().string()));
    // A directory lists its entries in no particular order, so the contents are sorted before they
    // are compared.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"junk number 0", "junk number 1", "junk number 2"}));
}

TEST_F(PrefsTest, SecondProcessIsRefusedWhileTheFolderIsHeld) {
    ZORB_SKIP_WITHOUT_PROCESSES();
    // One pipe for each direction. The child tries to open the folder after the first byte from
    // the parent and again after the second, so the parent decides whether the folder is held at
    // each attempt.
    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    // The child starts before the parent opens anything, so it inherits no SQLite connection.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        // The byte's value does not matter, only its arrival; a failed read means the parent has
        // gone, and the child exits instead of trying the folder.
        char go = 0;
        if (!ReadAll(toChild[0], &go, 1)) ::_exit(2);
        LogCapture childLog;
        PreferencesStore second;
        std::string error;
        char opened = second.Open(dir.Str(), &error) ? 1 : 0;
        // The caller's error text and the logged one must agree: a single log entry has to carry
        // the text that Open handed back.
        char logged = childLog.Count(LogLevel::Error, error) == 1 && !error.empty() ? 1 : 0;
        if (!WriteAll(fromChild[1], &opened, 1) || !WriteAll(fromChild[1], &logged, 1) ||
            !WriteString(fromChild[1], error))
            ::_exit(3);
        if (!ReadAll(toChild[0], &go, 1)) ::_exit(4);
        // The same object is used again, which also shows that a refused Open leaves it able to
        // open later.
        opened = second.Open(dir.Str(), &error) ? 1 : 0;
        int32_t owner = second.GetInt("owner", -1);
        if (!WriteAll(fromChild[1], &opened, 1) || !WriteAll(fromChild[1], &owner, sizeof owner)) ::_exit(5);
        second.Close();
        ::_exit(0);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);

    ASSERT_TRUE(store.Open(dir.Str()));
    store.SetInt("owner", 1);
    ASSERT_TRUE(WriteAll(toChild[1], "o", 1));
    // Both start at the opposite of what is expected, 0 for opened and 1 for logged.
    char opened = 1, logged = 0;
    std::string error;
    ASSERT_TRUE(ReadAll(fromChild[0], &opened, 1) && ReadAll(fromChild[0], &logged, 1) &&
                ReadString(fromChild[0], &error));
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(logged, 1);
    EXPECT_EQ(error, "Another Zorblings process is using the data folder " + dir.Str());
    EXPECT_EQ(store.GetInt("owner"), 1) << "the refused process must not disturb the holder";

    // Must come before the byte is sent; otherwise the child could try the folder while it is
    // still held and be refused again.
    store.Close();
    ASSERT_TRUE(WriteAll(toChild[1], "c", 1));
    int32_t owner = -1;
    ASSERT_TRUE(ReadAll(fromChild[0], &opened, 1) && ReadAll(fromChild[0], &owner, sizeof owner));
    EXPECT_EQ(opened, 1);
    // The 1 was written by the parent, so the child has read it from the shared file.
    EXPECT_EQ(owner, 1);
    ::close(toChild[1]);
    ::close(fromChild[0]);
    int status = WaitForChild(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}

TEST_F(PrefsTest, FailedWriteIsLoggedWithTheKeyAndLosesNothing) {
    ZORB_SKIP_WITHOUT_PROCESSES();
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child collects its findings as bits in its exit code, so several failures can be
        // told apart in one run.
        LogCapture childLog;
        PreferencesStore writer;
        if (!writer.Open(dir.Str())) ::_exit(1);
        writer.SetString("small", "kept");
        // Flushed while there is still room, so the small value does not depend on anything
        // written under the limit.
        writer.Flush();
        // A file-size limit stands in for a full disk: writes past it fail with EFBIG.
        std::signal(SIGXFSZ, SIG_IGN);
        // Going past the limit also raises SIGXFSZ, which ends a process by default; with the
        // signal ignored, the write just returns an error.
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        rlimit tight = limit;
        // Only the soft limit is lowered. The hard limit stays, which lets the process raise it
        // again further down.
        tight.rlim_cur = 64 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &tight);
        int result = writer.SavingFails() ? 32 : 0;
        // 1048576 bytes against a limit of 65536, so the value cannot fit however it is laid out.
        writer.SetString("big", std::string(1 << 20, 'b'));
        if (childLog.Count(LogLevel::Error, "could not save \"big\"") != 1) result |= 2;
        if (writer.GetString("small") != "kept") result |= 4;
        if (writer.HasKey("big")) result |= 8;
        if (!writer.SavingFails()) result |= 32;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        writer.SetInt("after", 1);  // the store still works once there is room again
        // The error for "big" is the one expected here; a second would come from the write made
        // after the limit was lifted.
        if (childLog.Count(LogLevel::Error) != 1) result |= 16;
        if (writer.SavingFails()) result |= 64;
        writer.Close();
        ::_exit(result);
    }
    int status = WaitForChild(child);
    ASSERT_TRUE(WIFEXITED(status)) << "child status " << status;
    // 2: no error naming the key, 4: earlier value lost, 8: failed write visible, 16: later write failed,
    // 32: the failure not reported (or reported before it happened), 64: still reported after a good write.
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // The parent's own open shows what really reached the file, apart from anything the child's
    // store still held in memory.
    ASSERT_TRUE(store.Open(dir.Str()));
    EXPECT_EQ(store.GetString("small"), "kept");
    EXPECT_FALSE(store.HasKey("big"));
    EXPECT_EQ(store.GetInt("after"), 1);
}

// A full disk at the start refuses the files SQLite makes beside the store: that is no fault of the store,
// which stays where it is with everything in it.
TEST_F(PrefsTest, AFullDiskAtOpenRefusesTheStoreAndMovesNothingAside) {
    ZORB_SKIP_WITHOUT_PROCESSES();
    ASSERT_TRUE(store.Open(dir.Str()));
    store.SetInt("Place_0", 3);
    store.Close();
    // Taken after Close, so it holds the finished file that has to be found unchanged later.
    const std::string original = ReadBytes(dir.File("prefs.db"));
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        LogCapture childLog;
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit tight{};
        ::getrlimit(RLIMIT_FSIZE, &tight);
        // The limit stops files from growing past 4096 bytes but does not stop reading, so the
        // existing prefs.db can still be examined while larger files beside it cannot be made.
        tight.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &tight);
        PreferencesStore opener;
        std::string error;
        int result = opener.Open(dir.Str(), &error) ? 2 : 0;
        if (error.find("cannot open " + dir.File("prefs.db")) == std::string::npos) result |= 4;
        ::_exit(result);
    }
    int status = WaitForChild(child);
    ASSERT_TRUE(WIFEXITED(status)) << "child status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: opened anyway, 4: the error does not name the store";
    // Looks at every name in the folder: a file set aside would mean that lack of space was taken
    // for damage.
    for (auto& entry : fs::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".corrupt-"), std::string::npos) << entry.path();
    EXPECT_EQ(ReadBytes(dir.File("prefs.db")), original);
    // Limits set in the child do not reach the parent, so this open has room again and must find
    // the old value.
    ASSERT_TRUE(store.Open(dir.Str()));
    EXPECT_EQ(store.GetInt("Place_0"), 3);
}

TEST_F(PrefsTest, ClosedStoreRefusesWritesWithAnErrorAndReadsDefaults) {
    // The store was not opened at all here, so the write has nowhere to go and must say so in the
    // log, naming the key.
    store.SetInt("coins", 3);
    EXPECT_EQ(log.Count(LogLevel::Error, "\"coins\" was not saved"), 1);
    EXPECT_EQ(store.GetInt("coins", 8), 8);
    EXPECT_FALSE(store.HasKey("coins"));
    EXPECT_TRUE(store.Keys().empty());
    // Both calls must simply return on a closed store, and neither may open it.
    store.Flush();
    store.DeleteAll();
    EXPECT_FALSE(store.IsOpen());
}

TEST_F(PrefsTest, OpenFailsClearlyWhenTheFolderCannotBeCreated) {
    // A regular file where a folder is needed blocks creation for any user, whereas missing
    // permissions would not stop a test run as root.
    WriteBytes(dir.File("file"), "in the way");
    std::string error;
    EXPECT_FALSE(store.Open(dir.File("file") + "/sub", &error));
    EXPECT_NE(error.find("cannot create the data folder " + dir.File("file") + "/sub"), std::string::npos)
        << error;
    // The log must carry the same text the caller received, and just once.
    EXPECT_EQ(log.Count(LogLevel::Error, error), 1);
    EXPECT_FALSE(store.IsOpen());
    EXPECT_EQ(ReadBytes(dir.File("file")), "in the way");
}

TEST_F(PrefsTest, GameStoreIsInMemoryUntilOpenedAndAfterClosing) {
    // One store shared by the whole process. An empty Folder() marks it as in memory, and it
    // accepts reads and writes without being opened.
    PreferencesStore& game = Prefs::Store();
    ASSERT_TRUE(game.IsOpen());
    EXPECT_EQ(game.Folder(), "");
    game.SetInt("before", 1);
    EXPECT_EQ(game.GetInt("before"), 1);

    ASSERT_TRUE(Prefs::Open(dir.Str()));
    // Opening changes the store in place, so a reference taken earlier stays valid and sees the
    // new contents.
    EXPECT_EQ(&Prefs::Store(), &game);
    EXPECT_EQ(game.Folder(), dir.Str());
    // What was written in memory is not carried into the opened folder.
    EXPECT_FALSE(game.HasKey("before"));
    game.SetInt("saved", 2);

    Prefs::Close();
    EXPECT_TRUE(game.IsOpen());
    // Closing gives an empty in-memory store and does not keep the values of the folder just left.
    EXPECT_FALSE(game.HasKey("saved"));
    ASSERT_TRUE(Prefs::Open(dir.Str()));
    EXPECT_EQ(game.GetInt("saved"), 2);

    // A folder that cannot be used leaves the game on a fresh in-memory store.
    std::string error;
    WriteBytes(dir.File("file"), "");
    // The path names a regular file, so it cannot serve as a folder. The store was open on a good
    // folder before this call and must not fall back to it.
    EXPECT_FALSE(Prefs::Open(dir.File("file"), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(game.IsOpen());
    EXPECT_EQ(game.Folder(), "");
    EXPECT_FALSE(game.HasKey("saved"));
    // Leaves the shared store in memory for tests that follow, and off the folder this fixture is
    // about to delete.
    Prefs::Close();
}

}  // namespace
}  // namespace engine
