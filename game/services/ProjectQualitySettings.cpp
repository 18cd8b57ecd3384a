#include "game/services/ProjectQualitySettings.h"

#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"

namespace game {

engine::ProcessStatic<bool> ProjectQualitySettings::isQuitting{false, "ProjectQualitySettings.isQuitting"};

void ProjectQualitySettings::Awake() {
    engine::QualitySettings::SetLevel(level);
    engine::Application::SetTargetFrameRate(kFrameRate);
    engine::Input::multiTouchEnabled = true;
    engine::Screen::SetSleepTimeout(static_cast<int>(engine::SleepTimeout::NeverSleep));
    _quitting = engine::Application::quitting().Subscribe([] { *isQuitting = true; });
}

void ProjectQualitySettings::OnDestroy() {
    // The quitting event lives for the process; a reloaded scene must not leave one listener per load.
    if (_quitting) engine::Application::quitting().Unsubscribe(*_quitting);
    _quitting.reset();
}

}  // namespace game
