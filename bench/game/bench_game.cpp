// The shipped scene, headless: frame cost at 60 frames per second with every component, physics and
// routines running, heap allocations per steady frame (counted by a replaced operator new), and start-up
// to the first simulated frame. Steady play: every conveyor unit has been offered once and a minute has
// gone by; the player walks, in a fresh game (/0) or with the base full of units earning (/10).
// ZORB_ALLOC_BACKTRACE=1 prints a backtrace of every allocation in a measured frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <new>
#include <string>

#include "AllocationCount.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Time.h"
#include "engine/platform/PreferencesStore.h"
#include "engine/runtime/Runtime.h"
#include "engine/ui/Joystick.h"
#include "game/GameModule.h"
#include "game/economy/Save.h"
#include "game/world/BuyObject.h"
#include "game/world/Conveyor.h"
#include "game/world/IdleObject.h"

namespace {

using namespace engine;

// The shipped base has ten places.
constexpr int kBasePlaces = 10;

struct Game {
    SimulatedClock clock;
    std::unique_ptr<Runtime> runtime;
    // units: how many of the base's places are restored with a unit (a fresh game has none).
    explicit Game(int units) {
        TimeControl::Reset();
        ProcessState::ResetAll();
        Log::SetConsoleEnabled(false);
        game::RegisterGame();
        Prefs::Close();  // in memory: the benchmark measures the frame, not the disk
        for (int i = 0; i < units; ++i) game::Save::SaveInt("Place_" + std::to_string(i), i % 3);
        runtime = std::make_unique<Runtime>(clock);
        std::string error;
        if (!runtime->LoadScene("scenes/Game.json", &error)) std::abort();
    }
    void Frame() {
        clock.Advance(1.0 / 60.0);
        runtime->Frame();
    }
    // The conveyor offers one unit per pass, at random; a unit's first showing starts it (and binds its
    // animation), which is set-up rather than steady play. Offers each one once, a frame apart.
    void OfferEveryUnit() {
        Frame();  // the conveyor's start
        auto* conveyor = runtime->scene()->FindObjectOfType<game::Conveyor>();
        if (!conveyor) std::abort();
        for (int tries = 0; tries < 10000; ++tries) {
            bool all = true;
            engine::Transform* t = conveyor->transform();
            for (int i = 0; i < t->childCount(); ++i)
                if (auto* unit = t->GetChild(i)->gameObject()->GetComponent<game::BuyObject>())
                    all = all && unit->HasStarted();
            if (all) return;
            conveyor->RandomUnit();
            Frame();
        }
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
    Game g(static_cast<int>(state.range(0)));
    g.OfferEveryUnit();
    // A minute of walking: the barriers lock and open, the bots pause, the units tick.
    const int warmUp = 60 * 60;
    for (int i = 0; i < warmUp; ++i) {
        g.Walk(i);
        g.Frame();
    }
    int frame = warmUp;
    long long allocations = 0, frames = 0;
    for (auto _ : state) {
        g.Walk(frame++);
        long long before = benchsupport::AllocationCount();
        benchsupport::BeginMeasuring();
        g.Frame();
        benchsupport::EndMeasuring();
        allocations += benchsupport::AllocationCount() - before;
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    state.counters["target_allocs_per_frame"] = 0;
    state.counters["units"] =
        static_cast<double>(g.runtime->scene()->FindObjectsOfType<game::IdleObject>().size());
    state.SetLabel("target: median <= 0.25 ms, 0 allocations per frame");
}
BENCHMARK(BM_ShippedSceneFrame)
    ->Arg(0)
    ->Arg(kBasePlaces)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_StartUpToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        Game g(0);
        g.Frame();
        benchmark::DoNotOptimize(g.runtime->scene());
    }
    state.SetLabel("target: <= 300 ms");
}
BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
