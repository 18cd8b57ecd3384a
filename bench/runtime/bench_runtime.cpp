// Frame cost of a scene of 1,000 components that each have Update, FixedUpdate and a running routine.
#include <benchmark/benchmark.h>

#include "engine/core/Time.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

class Busy : public Component {
public:
    float acc = 0;
    int ticks = 0;
    void FixedUpdate() override { acc += Time::deltaTime(); }
    // The decay keeps acc bounded however many frames the benchmark runs.
    void Update() override { acc *= 0.999f; }
    void Start() override { StartRoutine(Tick()); }
    // The loop never ends, so each component keeps one suspended routine for the whole run.
    Routine Tick() {
        for (;;) {
            co_await WaitForSecondsRealtime(1.0f);
            ++ticks;
        }
    }
};

void BM_FrameWith1000Components(benchmark::State& state) {
    TimeControl::Reset();
    Scene scene;
    Scene::SetActive(&scene);
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) scene.CreateGameObject("Busy")->AddComponent<Busy>();
    // Ten untimed frames keep one-off start-up work out of the measurement.
    for (int i = 0; i < 10; ++i) scene.Step(1.0 / 60.0);
    for (auto _ : state) scene.Step(1.0 / 60.0);
    state.counters["components"] = n;
    state.SetLabel("60 Hz frames, ~0.83 physics steps each");
    // The scene is a local, so the active pointer is cleared before the scene goes and would leave
    // it dangling.
    Scene::SetActive(nullptr);
}
BENCHMARK(BM_FrameWith1000Components)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
