// Cost of a preferences write and of a flush, on a database in a temporary folder (set TMPDIR to measure
// another disk). Targets: a write's median at most 50 us and its 99th percentile at most 1 ms; over
// 100,000 writes of play, the 99.9th percentile at most 1 ms and the slowest at most 5 ms.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/PreferencesStore.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class BenchFolder {
public:
    explicit BenchFolder(const char* name)
        : _path(fs::temp_directory_path() /
                ("zorb-bench-" + std::string(name) + "-" + std::to_string(::getpid()))) {
        fs::remove_all(_path);
        fs::create_directories(_path);
    }
    ~BenchFolder() {
        std::error_code ec;
        fs::remove_all(_path, ec);
    }
    std::string Str() const { return _path.string(); }

private:
    fs::path _path;
};

// Skips the run with the first error the store logged, so a failing write says why.
bool FailOnLoggedError(benchmark::State& state, const engine::LogCapture& log) {
    for (const auto& m : log.Messages()) {
        if (m.level != engine::LogLevel::Error) continue;
        state.SkipWithError(("a write failed: " + m.text).c_str());
        return true;
    }
    return false;
}

double Percentile(std::vector<double>& samples, double p) {
    if (samples.empty()) return 0.0;
    size_t index = std::min(samples.size() - 1, static_cast<size_t>(p * static_cast<double>(samples.size())));
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(index), samples.end());
    return samples[index];
}

void ReportPercentiles(benchmark::State& state, std::vector<double>& micros, double medianTarget,
                       double p99Target) {
    state.counters["median_us"] = Percentile(micros, 0.50);
    state.counters["p99_us"] = Percentile(micros, 0.99);
    // Where a checkpoint (two syncs) would show if it ran inside a write.
    state.counters["p999_us"] = Percentile(micros, 0.999);
    state.counters["max_us"] = Percentile(micros, 1.0);
    state.counters["target_median_us"] = medianTarget;
    state.counters["target_p99_us"] = p99Target;
}

// One SetFloat to a key among a few dozen, as a game saving its state would; the run is long enough to
// pass the log's checkpoint point several times.
void BM_SetFloat(benchmark::State& state) {
    engine::LogCapture quiet;
    BenchFolder folder("setfloat");
    engine::PreferencesStore store;
    if (!store.Open(folder.Str())) {
        state.SkipWithError("cannot open the store");
        return;
    }
    std::vector<std::string> keys;
    for (int i = 0; i < 32; ++i) keys.push_back("player.stat" + std::to_string(i));
    std::vector<double> micros;
    micros.reserve(1 << 20);
    size_t n = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        store.SetFloat(keys[n % keys.size()], static_cast<float>(n) * 0.25f);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        ++n;
    }
    state.SetLabel("target: median <= 50 us, p99 <= 1000 us");
    ReportPercentiles(state, micros, 50.0, 1000.0);
    FailOnLoggedError(state, quiet);
}
BENCHMARK(BM_SetFloat)->UseRealTime()->MinTime(2.0);

// The floor under a write's tail: the same number of iterations of the same length (the store's median
// write) on the same thread, each appending a log-sized frame to a file, with no database and no second
// thread. Whatever stall this shows is the scheduler's and the disk's, not the store's.
struct PlainLoop {
    double p999 = 0.0, max = 0.0;
};
// Empty if its file cannot be made: zeros would read as a floor of no stall at all.
std::optional<PlainLoop> PlainLoopOfTheSameShape(const std::string& folder, int iterations,
                                                 double iterationMicros) {
    const std::string path = folder + "/plain.log";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return std::nullopt;
    constexpr size_t kFrame = 24 + 4096;
    constexpr int kFrames = 2000;  // then it starts over, as the store's log would
    std::vector<char> frame(kFrame, 'z');
    std::vector<double> micros;
    micros.reserve(static_cast<size_t>(iterations));
    const auto length = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::micro>(iterationMicros));
    for (int n = 0; n < iterations; ++n) {
        auto start = Clock::now();
        const auto offset = static_cast<off_t>(n % kFrames) * static_cast<off_t>(kFrame);
        benchmark::DoNotOptimize(::pwrite(fd, frame.data(), frame.size(), offset));
        while (Clock::now() - start < length) {
        }
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    ::close(fd);
    PlainLoop out;
    out.p999 = Percentile(micros, 0.999);
    out.max = Percentile(micros, 1.0);
    return out;
}

// 100,000 writes in a row, as a long session of play makes them: the log passes the checkpoint point
// a hundred times. Checkpoints run on the store's worker, so no write waits for a sync. The plain loop
// of the same shape runs after it in the same run (plain_*_us): under a loaded CPU that is the part of
// the tail no store can remove.
void BM_100kWritesDuringPlay(benchmark::State& state) {
    engine::LogCapture quiet;
    BenchFolder folder("play");
    engine::PreferencesStore store;
    if (!store.Open(folder.Str())) {
        state.SkipWithError("cannot open the store");
        return;
    }
    std::vector<std::string> keys;
    for (int i = 0; i < 32; ++i) keys.push_back("Place_" + std::to_string(i));
    std::vector<double> micros;
    micros.reserve(100000);
    for (auto _ : state) {
        micros.clear();
        for (int n = 0; n < 100000; ++n) {
            auto start = Clock::now();
            store.SetFloat(n % 3 ? keys[static_cast<size_t>(n) % keys.size()] : "CoinsCount",
                           static_cast<float>(n) * 0.25f);
            micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
    }
    const engine::LockWaits waits = store.LockWaitsSinceOpen();
    const int checkpoints = store.BackgroundCheckpoints();
    store.Close();
    const double median = Percentile(micros, 0.50);
    const std::optional<PlainLoop> plain = PlainLoopOfTheSameShape(folder.Str(), 100000, median);
    if (!plain) {
        state.SkipWithError("cannot make the plain loop's file");
        return;
    }
    state.SetLabel("target: p99.9 <= 1000 us, max <= 5000 us");
    state.counters["median_us"] = median;
    state.counters["p999_us"] = Percentile(micros, 0.999);
    state.counters["max_us"] = Percentile(micros, 1.0);
    state.counters["target_p999_us"] = 1000.0;
    state.counters["target_max_us"] = 5000.0;
    state.counters["background_checkpoints"] = checkpoints;
    // Writes that met the worker's lock, and the longest of those waits.
    state.counters["lock_waits"] = waits.count;
    state.counters["lock_wait_max_us"] = waits.longestMicros;
    state.counters["plain_p999_us"] = plain->p999;
    state.counters["plain_max_us"] = plain->max;
    FailOnLoggedError(state, quiet);
}
BENCHMARK(BM_100kWritesDuringPlay)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// A flush after a burst of writes (what pausing the game does).
void BM_FlushAfterWrites(benchmark::State& state) {
    engine::LogCapture quiet;
    BenchFolder folder("flush");
    engine::PreferencesStore store;
    if (!store.Open(folder.Str())) {
        state.SkipWithError("cannot open the store");
        return;
    }
    const int writes = static_cast<int>(state.range(0));
    std::vector<double> micros;
    int round = 0;
    for (auto _ : state) {
        for (int i = 0; i < writes; ++i)
            store.SetFloat("key" + std::to_string(i), static_cast<float>(round + i));
        auto start = Clock::now();
        store.Flush();
        double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(elapsed);
        micros.push_back(elapsed * 1e6);
        ++round;
    }
    state.SetLabel("no target; runs on pause");
    state.counters["median_us"] = Percentile(micros, 0.50);
    state.counters["p99_us"] = Percentile(micros, 0.99);
}
BENCHMARK(BM_FlushAfterWrites)->Arg(10)->Arg(200)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A store as a player leaves it: a balance, a full base, the time of leaving and the advert switch.
void FillLikeAPlayer(const std::string& folder) {
    engine::PreferencesStore store;
    store.Open(folder);
    store.SetFloat("CoinsCount", 12345.5f);
    for (int i = 0; i < 40; ++i) store.SetInt("Place_" + std::to_string(i), i % 13);
    store.SetString("LastGameTime", "05/01/2026 10:00:00");
    store.SetInt("NoAds", 1);
    store.Close();
}

double MicrosSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Opening the store a player left at the last quit and reading the balance, as every start does; the
// close after it (untimed) is reported as close_us. Compare with BM_OpenExistingRawSqlite in the same run.
void BM_OpenExistingStore(benchmark::State& state) {
    engine::LogCapture quiet;
    BenchFolder folder("open");
    FillLikeAPlayer(folder.Str());
    std::vector<double> opens, closes;
    for (auto _ : state) {
        engine::PreferencesStore store;
        auto start = Clock::now();
        bool opened = store.Open(folder.Str());
        float coins = store.GetFloat("CoinsCount");
        const double elapsed = MicrosSince(start);
        benchmark::DoNotOptimize(coins);
        if (!opened) {
            state.SkipWithError("cannot open the store");
            return;
        }
        state.SetIterationTime(elapsed * 1e-6);
        opens.push_back(elapsed);
        start = Clock::now();
        store.Close();
        closes.push_back(MicrosSince(start));
    }
    state.counters["median_us"] = Percentile(opens, 0.50);
    state.counters["max_us"] = Percentile(opens, 1.0);
    state.counters["close_us"] = Percentile(closes, 0.50);
    FailOnLoggedError(state, quiet);
}
BENCHMARK(BM_OpenExistingStore)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

// The floor for the same start: SQLite opening the same file and reading the balance, nothing else.
void BM_OpenExistingRawSqlite(benchmark::State& state) {
    engine::LogCapture quiet;
    BenchFolder folder("openraw");
    FillLikeAPlayer(folder.Str());
    const std::string path = folder.Str() + "/prefs.db";
    std::vector<double> opens;
    for (auto _ : state) {
        auto start = Clock::now();
        sqlite3* db = nullptr;
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = 'CoinsCount'", -1, &stmt,
                                    nullptr);
        double coins =
            rc == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_double(stmt, 0) : -1;
        sqlite3_finalize(stmt);
        const double elapsed = MicrosSince(start);
        sqlite3_close_v2(db);
        if (coins < 0) {
            state.SkipWithError("cannot read the store");
            return;
        }
        state.SetIterationTime(elapsed * 1e-6);
        opens.push_back(elapsed);
    }
    state.counters["median_us"] = Percentile(opens, 0.50);
    state.counters["max_us"] = Percentile(opens, 1.0);
}
BENCHMARK(BM_OpenExistingRawSqlite)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
