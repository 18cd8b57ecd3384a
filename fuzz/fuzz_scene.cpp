// Scene and prefab files: any text either loads or fails with a message; a loaded scene runs a few frames.
// The content root is the world fixture, so prefab references the fuzzer guesses reach real templates.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/SilentAudioBackend.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/platform/PreferencesStore.h"
#include "engine/scene/Scene.h"
#include "game/GameModule.h"

namespace {

class FixedTime : public engine::ILocalTimeSource {
public:
    engine::LocalDateTime Now() const override { return {2026, 5, 1, 10, 0, 0, 0}; }
};

FixedTime fixedTime;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Application::SetHeadless(true);
    engine::Log::SetConsoleEnabled(false);
    game::RegisterGame();
    engine::Resources::SetContentRoot(std::string(ZORB_FIXTURES_DIR) + "/world");
    engine::LocalTime::SetSource(&fixedTime);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every input starts from a fresh process's state, so a finding replays on its own.
    engine::TimeControl::Reset();
    engine::Scene::SetActive(nullptr);
    engine::ProcessState::ResetAll();
    engine::Prefs::Close();
    engine::Random::InitState(1);
    engine::Audio::silent().Reset();
    engine::Log::ResetCounts();

    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto scene = engine::SceneLoader::LoadText(text, "fuzz.json", &error);
    if (!scene) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    for (int i = 0; i < 3; ++i) scene->Step(1.0 / 60.0);
    scene->Teardown();
    scene.reset();
    engine::ProcessState::ResetAll();
    return 0;
}
