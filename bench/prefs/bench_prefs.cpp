// Cost of a preferences write and of a flush, on a database in a temporary folder (set TMPDIR to measure
// another disk). Targets: a write's median at most 50 us and its 99th percentile at most 1 ms; over
// 100,000 writes of play, the 99.9th percentile at most 1 ms and the slowest at most 5 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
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

// 100,000 writes in a row, as a long session of play makes them: the log passes the checkpoint point
// a hundred times. Checkpoints run on the store's worker, so no write waits for a sync.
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
    state.SetLabel("target: p99.9 <= 1000 us, max <= 5000 us");
    state.counters["median_us"] = Percentile(micros, 0.50);
    state.counters["p999_us"] = Percentile(micros, 0.999);
    state.counters["max_us"] = Percentile(micros, 1.0);
    state.counters["target_p999_us"] = 1000.0;
    state.counters["target_max_us"] = 5000.0;
    state.counters["background_checkpoints"] = store.BackgroundCheckpoints();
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

}  // namespace

BENCHMARK_MAIN();
