// The cost of formatting an amount, and how the cost of a headless frame grows with the world: placed
// units earning (income ticking, labels updating) on the world fixture, and bots walking on the shipped
// scene's way points. A frame's target: 1,000 units within 1 ms. The growth target, linear or better, is
// checked on the work: `scripts/bench --work` counts the instructions per item of the same frames, which
// must be no more at a size than at the smallest. The time per item is reported beside it (time_growth);
// it also rises once the items' data outgrows the caches, from memory stalls that are not more work.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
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
#include "game/world/Bots.h"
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

void Fresh() {
    game::RegisterGame();
    Log::SetConsoleEnabled(false);
    TimeControl::Reset();
    ProcessState::ResetAll();
    Prefs::Close();  // a fresh in-memory store
}

void Done(std::unique_ptr<Scene>& scene) {
    scene.reset();
    ProcessState::ResetAll();
    Resources::SetContentRoot(ZORB_CONTENT_DIR);
    Log::SetConsoleEnabled(true);
}

// One measured frame, kept out of line so that `scripts/bench --work` can count its instructions alone.
[[gnu::noinline]] void MeasuredFrame(Scene& scene) {
    scene.Step(1.0 / 60.0);
}

// Runs 60 Hz frames for the benchmark and reports the mean frame, the time per item, and that time
// against the smallest size of the same benchmark run before it.
void MeasureFrames(benchmark::State& state, Scene& scene, int items, const std::string& item) {
    static std::map<std::string, std::pair<int, double>> smallest;  // item -> (size, ms per item)
    double total = 0.0;
    long long frames = 0;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        MeasuredFrame(scene);
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        ++frames;
    }
    if (items <= 0 || frames == 0) {
        state.SkipWithError("nothing to measure");
        return;
    }
    double frameMs = total / static_cast<double>(frames);
    double perItem = frameMs / items;
    auto [it, first] = smallest.emplace(item, std::make_pair(items, perItem));
    if (!first && items < it->second.first) it->second = {items, perItem};
    state.counters["frame_ms"] = frameMs;
    state.counters["us_per_" + item] = perItem * 1000.0;
    state.counters[item + "s"] = items;
    if (items > it->second.first) {
        state.counters["time_growth"] = perItem / it->second.second;
    }
}

// The world fixture with its base widened to n places, every place restored with a unit, the player
// standing among them. Each real second every unit ticks once (income, label).
void BM_FrameWithPlacedUnits(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Fresh();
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
    MeasureFrames(state, *scene, units, "unit");
    if (n == 1000) state.counters["target_frame_ms"] = 1.0;
    state.SetLabel("60 Hz frames; every 60th ticks every unit; linear growth: scripts/bench --work");
    Done(scene);
}
BENCHMARK(BM_FrameWithPlacedUnits)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->Iterations(1200)
    ->Unit(benchmark::kMicrosecond);

// The shipped scene's bots and way points, with a main camera for the name plates to face, and the
// bots copied round-robin to n, each starting at a way point of its route. Null with *error on failure.
std::unique_ptr<Scene> BotsScene(int n, std::string* error) {
    auto shipped = Resources::ReadJson("scenes/Game.json", error);
    if (!shipped) return nullptr;
    Json group;
    for (const Json& o : (*shipped)["objects"])
        if (o.value("name", "") == "Bots") group = o;
    Json wayPoints, templates = Json::array();
    for (const Json& c : group["children"]) {
        if (c.value("name", "") == "WayPoints")
            wayPoints = c;
        else
            templates.push_back(c);
    }
    if (wayPoints.is_null() || templates.empty()) {
        *error = "scenes/Game.json: no bots under \"Bots\"";
        return nullptr;
    }
    Json children = Json::array({wayPoints});
    for (int i = 0; i < n; ++i) {
        Json bot = templates[static_cast<size_t>(i) % templates.size()];
        bot["name"] = "Bot" + std::to_string(i);
        children.push_back(bot);
    }
    group["children"] = children;
    Json scene = {{"layers", (*shipped)["layers"]},
                  {"objects", Json::array({group,
                                           {{"name", "Lens"},
                                            {"tag", "MainCamera"},
                                            {"transform", {{"position", {0, 3.5, -12}}}},
                                            {"components", Json::array({{{"type", "Camera"}}})}}})}};
    return SceneLoader::LoadJson(scene, "bots", error);
}

void BM_FrameWithWalkingBots(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Fresh();
    std::string error;
    std::unique_ptr<Scene> s = BotsScene(n, &error);
    if (!s) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (int i = 0; i < 600; ++i) s->Step(1.0 / 60.0);  // past the first pauses at the way points
    int bots = static_cast<int>(s->FindObjectsOfType<game::Bots>().size());
    MeasureFrames(state, *s, bots, "bot");
    state.SetLabel(
        "60 Hz frames; bots walk, pause and turn their name plates; linear growth: scripts/bench --work");
    Done(s);
}
BENCHMARK(BM_FrameWithWalkingBots)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(1200)
    ->Unit(benchmark::kMicrosecond);

// A run with n bots: the scene loads, plays ten seconds, then every bot is destroyed in one frame and the
// scene is torn down. Targets: destroying and tearing down at 5,000 bots at most 5 % of the run, and the
// cost per bot at 5,000 within 1.2x of that at 1,000.
void BM_DestroyBots(benchmark::State& state) {
    static double perBotAt1000 = 0;
    const int n = static_cast<int>(state.range(0));
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    double runMs = 0, destroyMs = 0;
    for (auto _ : state) {
        Fresh();
        std::string error;
        auto t0 = Clock::now();
        std::unique_ptr<Scene> s = BotsScene(n, &error);
        if (!s) {
            state.SkipWithError(error.c_str());
            return;
        }
        for (int i = 0; i < 600; ++i) s->Step(1.0 / 60.0);
        auto t1 = Clock::now();
        for (game::Bots* bot : s->FindObjectsOfType<game::Bots>()) s->Destroy(bot->gameObject());
        s->Step(1.0 / 60.0);
        s.reset();
        auto t2 = Clock::now();
        runMs += ms(t0, t2);
        destroyMs += ms(t1, t2);
        Done(s);
    }
    double perBot = destroyMs / static_cast<double>(state.iterations()) / n * 1000.0;
    if (n == 1000) perBotAt1000 = perBot;
    state.counters["destroy_ms"] = destroyMs / static_cast<double>(state.iterations());
    state.counters["destroy_fraction"] = destroyMs / runMs;
    state.counters["us_per_bot"] = perBot;
    if (n > 1000 && perBotAt1000 > 0) state.counters["growth_vs_1000"] = perBot / perBotAt1000;
    if (n == 5000) {
        state.counters["target_fraction"] = 0.05;
        state.counters["target_growth"] = 1.2;
    }
    state.SetLabel("load, 600 frames, destroy every bot and tear the scene down; destroying timed");
}
BENCHMARK(BM_DestroyBots)->Arg(1000)->Arg(5000)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
