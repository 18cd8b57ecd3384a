// The cost of formatting an amount, and of a frame of the world fixture with 1,000 placed units earning.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Time.h"
#include "engine/platform/PreferencesStore.h"
#include "game/GameModule.h"
#include "game/economy/BigNum.h"
#include "game/economy/Save.h"
#include "game/world/IdleObject.h"

using namespace engine;

namespace {

void BM_Present(benchmark::State& state) {
    // A spread of what labels show: small sums, prices with and without decimals, the top of the table.
    const std::vector<double> values = {0.0, 7.0, 999.4, 1500.0, 12340.0, 2.5e6, 1e15, 3.4028234663852886e38};
    size_t i = 0;
    for (auto _ : state) {
        std::string text = game::BigNum::Present(values[i]);
        benchmark::DoNotOptimize(text);
        if (++i == values.size()) i = 0;
    }
    state.SetLabel("per call");
}
BENCHMARK(BM_Present);

// The world fixture with its base widened to n places, every place restored with a unit. Frames at
// 60 Hz: each real second every unit ticks once (income, label), and the player stands among them.
void BM_FrameWithPlacedUnits(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    game::RegisterGame();
    Log::SetConsoleEnabled(false);
    TimeControl::Reset();
    ProcessState::ResetAll();
    Prefs::Close();  // a fresh in-memory store
    Resources::SetContentRoot(std::string(ZORB_FIXTURES_DIR) + "/world");
    std::string error;
    auto json = Resources::ReadJson("World.json", &error);
    if (!json) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (Json& o : (*json)["objects"]) {
        if (o["name"] != "OurBase") continue;
        Json& places = o["children"][0]["children"];
        places = Json::array();
        for (int i = 0; i < n; ++i)
            places.push_back({{"name", "Place" + std::to_string(i)},
                              {"transform", {{"position", {2.0 * (i % 40), 0, 2.0 * (i / 40)}}}}});
    }
    for (int i = 0; i < n; ++i) game::Save::SaveInt("Place_" + std::to_string(i), i % 3);
    std::unique_ptr<Scene> scene = SceneLoader::LoadJson(*json, "World.json", &error);
    if (!scene) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (int i = 0; i < 120; ++i) scene->Step(1.0 / 60.0);
    int units = static_cast<int>(scene->FindObjectsOfType<game::IdleObject>().size());
    for (auto _ : state) scene->Step(1.0 / 60.0);
    state.counters["units"] = units;
    state.SetLabel("60 Hz frames; every 60th ticks every unit");
    scene.reset();
    ProcessState::ResetAll();
    Log::SetConsoleEnabled(true);
}
BENCHMARK(BM_FrameWithPlacedUnits)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
