// Steady-state frame cost of the user interface, input, animation and audio, and the heap allocations a
// frame makes. The scene: the Controls fixture (stick, buttons, drag surface) plus 60 labels re-set to the
// same text every frame, 30 walking animators and 10 sounds, with one finger on the stick and another
// dragging the camera surface. Beside it, the Controls fixture alone with its button pressed over and
// over, and BM_ParticleStep: every kind of particle the game ships busy at once, and the cost of
// stepping them a frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>

#include "AllocationCount.h"
#include "engine/animation/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/effects/ParticleWorld.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/runtime/EngineModule.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace {

// The fixture's probes, doing nothing: the cost measured is the dispatch.
class ClickProbe : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerClickHandler {
public:
    void OnPointerDown(const PointerEventData&) override {}
    void OnPointerUp(const PointerEventData&) override {}
    void OnPointerClick(const PointerEventData&) override {}
};
class DragProbe : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
public:
    void OnBeginDrag(const PointerEventData&) override {}
    void OnDrag(const PointerEventData&) override {}
    void OnEndDrag(const PointerEventData&) override {}
};

// What the game does every frame to its labels and animators.
class Driver : public Component {
public:
    std::vector<Text*> labels;
    std::vector<Animator*> animators;
    std::vector<AudioSource*> sounds;
    int frame = 0;
    void Update() override {
        for (Text* t : labels) {
            t->SetText("<color=yellow>$1.50K/s\n<color=green>2.50M");
            benchmark::DoNotOptimize(t->Runs().size());
        }
        for (Animator* a : animators) {
            a->SetFloat("Velocity", 0.5f + 0.5f * static_cast<float>(frame % 2));
            a->SetBool("IsGrounded", true);
        }
        if (frame % 30 == 0)
            for (AudioSource* s : sounds) s->Play();
        ++frame;
    }
};

void BM_ComponentsFrame(benchmark::State& state) {
    TimeControl::Reset();
    ProcessState::ResetAll();
    RegisterEngine();
    ComponentRegistry::Register<ClickProbe>("ClickProbe");
    ComponentRegistry::Register<DragProbe>("DragProbe");
    Resources::SetContentRoot(std::string(ZORB_FIXTURES_DIR) + "/components");
    Screen::SetSize(800, 600);
    LogCapture quiet;
    std::string error;
    auto scene = SceneLoader::LoadFile("ui/Controls.json", &error);
    if (!scene) {
        state.SkipWithError(error.c_str());
        return;
    }
    Scene::SetActive(scene.get());
    auto* driver = scene->CreateGameObject("Driver")->AddComponent<Driver>();
    GameObject* canvas = scene->Find("MainCanvas");
    for (int i = 0; i < 60; ++i)
        driver->labels.push_back(scene->CreateGameObject("Label", canvas->transform())->AddComponent<Text>());
    auto controller = AnimatorController::Load("animation/Walker.json", &error);
    for (int i = 0; i < 30; ++i) {
        GameObject* root = scene->CreateGameObject("Bot");
        Transform* body = scene->CreateGameObject("Body", root->transform())->transform();
        scene->CreateGameObject("ArmL", body);
        scene->CreateGameObject("ArmR", body);
        auto* a = root->AddComponent<Animator>();
        a->SetController({controller});
        driver->animators.push_back(a);
    }
    for (int i = 0; i < 10; ++i) {
        auto* s = scene->CreateGameObject("Sound")->AddComponent<AudioSource>();
        s->clip.clip = AudioClip::Load("audio/Buy.json", &error);
        driver->sounds.push_back(s);
    }
    InputFeed::PointerDown(0, {150, 150});
    InputFeed::PointerDown(1, {500, 400});
    int tick = 0;
    auto feed = [&] {
        ++tick;
        InputFeed::PointerMove(0, {150.0f + 40.0f * static_cast<float>(tick % 3), 150.0f});
        InputFeed::PointerMove(1, {500.0f + static_cast<float>(tick % 200), 400.0f});
    };
    for (int i = 0; i < 120; ++i) {  // warm-up: caches, capacities, first parses
        feed();
        scene->Step(1.0 / 60.0);
    }
    long long before = benchsupport::AllocationCount();
    long frames = 0;
    for (auto _ : state) {
        feed();
        scene->Step(1.0 / 60.0);
        ++frames;
    }
    state.counters["allocs/frame"] =
        static_cast<double>(benchsupport::AllocationCount() - before) / static_cast<double>(frames);
    Scene::SetActive(nullptr);
}
BENCHMARK(BM_ComponentsFrame)->Unit(benchmark::kMicrosecond);

// The shipped kinds, all busy: each bursts at four places every third of a second (so pools run at about
// what a busy moment of play shows), the steal trail streams behind a system moving in a circle, and a
// camera stands by for the coins to fly to. Per frame: the step's time, allocations and particles alive.
void BM_ParticleStep(benchmark::State& state) {
    RegisterEngine();
    Resources::SetContentRoot(ZORB_CONTENT_DIR);
    TimeControl::Reset();
    std::string error;
    auto scene = SceneLoader::LoadText(R"({"objects": [
        {"name": "Camera", "tag": "MainCamera", "transform": {"position": [0, 8, -12], "rotation": [30, 0, 0]},
         "components": [{"type": "Camera"}]},
        {"name": "Trail", "components": [{"type": "ParticleSystem", "kind": "StealTrail", "rate": 40,
                                          "emitting": true}]}]})",
                                       "bench.json", &error);
    if (!scene) {
        state.SkipWithError(error.c_str());
        return;
    }
    Scene::SetActive(scene.get());
    ParticleWorld& world = ParticleWorld::Of(*scene);
    const char* kinds[] = {"CoinBurst", "BuySparkles", "UnitLand",     "LandDust",
                           "JumpPuff",  "LockShimmer", "UnlockShimmer"};
    for (const char* k : kinds)
        if (!world.Kind(k).loaded) {
            state.SkipWithError((std::string("cannot load the kind ") + k).c_str());
            return;
        }
    Transform* trail = scene->Find("Trail")->transform();
    long frame = 0;
    auto drive = [&] {
        const float a = static_cast<float>(frame) * 0.03f;
        trail->SetPosition({4.0f * std::cos(a), 1.0f, 4.0f * std::sin(a)});
        if (frame % 20 == 0)
            for (const char* k : kinds)
                for (int spot = 0; spot < 4; ++spot)
                    world.Burst(k, Vector3(static_cast<float>(spot) * 2.0f - 3.0f, 0.5f, 0.0f),
                                Vector3(1, 0.5f, 0));
        ++frame;
    };
    for (int i = 0; i < 240; ++i) {  // warm-up: pools fill to their steady level
        drive();
        world.Step(1.0f / 60.0f);
    }
    long long before = benchsupport::AllocationCount();
    long frames = 0;
    double alive = 0;
    double stepSeconds = 0;
    for (auto _ : state) {
        drive();
        const auto t0 = std::chrono::steady_clock::now();
        world.Step(1.0f / 60.0f);
        stepSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        alive += world.alive();
        ++frames;
    }
    state.counters["allocs/frame"] =
        static_cast<double>(benchsupport::AllocationCount() - before) / static_cast<double>(frames);
    state.counters["particles"] = alive / static_cast<double>(frames);
    state.counters["ns/particle"] = stepSeconds * 1e9 / std::max(alive, 1.0);
    scene.reset();
    Scene::SetActive(nullptr);
}
BENCHMARK(BM_ParticleStep)->Unit(benchmark::kMicrosecond);

// A button pressed and released over and over, so its shrink and spring-back tweens always run: the cost
// of the motion per frame, and that it allocates nothing.
void BM_ButtonMotionFrame(benchmark::State& state) {
    TimeControl::Reset();
    ProcessState::ResetAll();
    RegisterEngine();
    ComponentRegistry::Register<ClickProbe>("ClickProbe");
    ComponentRegistry::Register<DragProbe>("DragProbe");
    Resources::SetContentRoot(std::string(ZORB_FIXTURES_DIR) + "/components");
    Screen::SetSize(800, 600);
    LogCapture quiet;
    std::string error;
    auto scene = SceneLoader::LoadFile("ui/Controls.json", &error);
    if (!scene) {
        state.SkipWithError(error.c_str());
        return;
    }
    Scene::SetActive(scene.get());
    auto* button = scene->FindByPath("MainCanvas/Button")->GetComponent<RectTransform>();
    scene->Step(1.0 / 60.0);
    const Vector2 at = button->GetScreenRect().center();
    int tick = 0;
    float moved = 0.0f;
    auto frame = [&] {
        // Held for 6 frames, released for 12: past the shrink, in the middle of the spring.
        if (tick % 18 == 0) InputFeed::PointerDown(2, at);
        if (tick % 18 == 6) InputFeed::PointerUp(2, at);
        ++tick;
        scene->Step(1.0 / 60.0);
        moved += button->motionScale;
    };
    for (int i = 0; i < 120; ++i) frame();
    long long before = benchsupport::AllocationCount();
    long frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    benchmark::DoNotOptimize(moved);
    state.counters["allocs/frame"] =
        static_cast<double>(benchsupport::AllocationCount() - before) / static_cast<double>(frames);
    Scene::SetActive(nullptr);
}
BENCHMARK(BM_ButtonMotionFrame)->Unit(benchmark::kMicrosecond);

void BM_ParseConveyorLabel(benchmark::State& state) {
    std::vector<TextRun> runs;
    for (auto _ : state) {
        ParseRichText("<color=yellow>$1.50K/s\n<color=green>2.50M", Color::White(), runs);
        benchmark::DoNotOptimize(runs.data());
    }
}
BENCHMARK(BM_ParseConveyorLabel);

}  // namespace

BENCHMARK_MAIN();
