// One player physics step - the current state's update (joystick -> velocity, "Velocity") plus the ground
// cast - on the controller fixture floor, walking with the construction-default tuning. A whole frame with
// the physics world's step beside it, for scale.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Joystick.h"
#include "game/GameModule.h"
#include "game/controller/PlayerStateMachine.h"

using namespace engine;

namespace {

std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(ZORB_FIXTURES_DIR) + "/controller/scenes/" + name + ".json");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct World {
    std::unique_ptr<Scene> scene;
    game::PlayerStateMachine* player = nullptr;
    Joystick* stick = nullptr;

    World() {
        TimeControl::Reset();
        ProcessState::ResetAll();
        InputFeed::Reset();
        game::RegisterGame();
        Resources::SetContentRoot(std::string(ZORB_FIXTURES_DIR) + "/controller/defaults");
        Log::SetConsoleMinLevel(LogLevel::Error);  // "No skins found!" is expected here
        std::string error;
        scene = SceneLoader::LoadText(Fixture("Floor"), "Floor.json", &error);
        if (!scene) return;
        Scene::SetActive(scene.get());
        if (!SceneLoader::Append(*scene, Json::parse(Fixture("Rig")), "Rig.json", &error)) return;
        player = scene->Find("Player")->GetComponent<game::PlayerStateMachine>();
        stick = scene->FindByPath("GameCanvas/Joystick")->GetComponent<Joystick>();
        for (int i = 0; i < 5; ++i) scene->Step(0.02);
        stick->SetKeyboardDirection({0.6f, 0.8f});
    }
    ~World() {
        if (scene) scene->Teardown();
        Scene::SetActive(nullptr);
        Log::SetConsoleMinLevel(LogLevel::Info);
    }
};

void BM_PlayerPhysicsStep(benchmark::State& state) {
    World w;
    if (!w.player) {
        state.SkipWithError("the controller fixtures did not load");
        return;
    }
    Component& machine = *w.player;
    TimeControl::SetInFixedStep(true);
    for (auto _ : state) machine.FixedUpdate();
    TimeControl::SetInFixedStep(false);
    state.SetLabel("state update + ground cast; target < 5 us");
}
BENCHMARK(BM_PlayerPhysicsStep)->Unit(benchmark::kMicrosecond);

void BM_FrameWithThePlayerWalking(benchmark::State& state) {
    World w;
    if (!w.player) {
        state.SkipWithError("the controller fixtures did not load");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        // Walk in a circle so the player stays on the floor however long the run.
        float a = static_cast<float>(i++) * 0.01f;
        w.stick->SetKeyboardDirection({std::cos(a), std::sin(a)});
        w.scene->Step(0.02);
    }
    state.SetLabel("one 0.02 s frame: input, one physics step, camera; target < 50 us");
}
BENCHMARK(BM_FrameWithThePlayerWalking)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
