// The shipped scene, headless: frame cost at 60 frames per second with every component, physics and
// routines running, heap allocations per steady frame (counted by a replaced operator new), and start-up
// to the first simulated frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Time.h"
#include "engine/platform/PreferencesStore.h"
#include "engine/platform/Runtime.h"
#include "engine/ui/Joystick.h"
#include "game/GameModule.h"

namespace {
std::atomic<long long> g_allocations{0};
}
volatile bool g_trapAllocations = false;  // set from a debugger to find what allocates

void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (g_trapAllocations) g_trapAllocations = false;  // a place for a breakpoint
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// GCC cannot see that these pair with the malloc above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace engine;

struct Game {
    SimulatedClock clock;
    std::unique_ptr<Runtime> runtime;
    Game() {
        TimeControl::Reset();
        ProcessState::ResetAll();
        Log::SetConsoleEnabled(false);
        game::RegisterGame();
        Prefs::Close();  // in memory: the benchmark measures the frame, not the disk
        runtime = std::make_unique<Runtime>(clock);
        std::string error;
        if (!runtime->LoadScene("scenes/Game.json", &error)) std::abort();
    }
    void Frame() {
        clock.Advance(1.0 / 60.0);
        runtime->Frame();
    }
    // Steady play: the player walks in a circle through the stick.
    void Walk(int frame) {
        if (auto* go = runtime->scene()->FindByPath("MainCanvas/Controls/Joystick"))
            if (auto* stick = go->GetComponent<Joystick>()) {
                float a = frame * 0.01f;
                stick->SetKeyboardDirection({std::cos(a), std::sin(a)});
            }
    }
};

void BM_ShippedSceneFrame(benchmark::State& state) {
    Game g;
    for (int i = 0; i < 600; ++i) {
        g.Walk(i);
        g.Frame();
    }
    int frame = 600;
    long long allocations = 0, frames = 0;
    for (auto _ : state) {
        g.Walk(frame++);
        long long before = g_allocations.load();
        g.Frame();
        allocations += g_allocations.load() - before;
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    state.SetLabel("target: median <= 0.25 ms, 0 allocations per frame");
}
BENCHMARK(BM_ShippedSceneFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_StartUpToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        Game g;
        g.Frame();
        benchmark::DoNotOptimize(g.runtime->scene());
    }
    state.SetLabel("target: <= 300 ms");
}
BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
