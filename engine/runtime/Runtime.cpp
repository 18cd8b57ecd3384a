/*
 * Holds at most one scene and feeds it clock readings with the paused time subtracted, passing
 * pause and quit on to the application and the scene. Loading tears the old scene down first, so a
 * failed load leaves no scene and Frame then does nothing.
 */
#include "engine/runtime/Runtime.h"

#include "engine/assets/SceneLoader.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/platform/PreferencesStore.h"

namespace engine {

Runtime::Runtime(IRealClock& clock) : _clock(clock) {}

Runtime::~Runtime() {
    UnloadScene();
}

bool Runtime::LoadScene(const std::string& relativePath, std::string* error) {
    UnloadScene();
    std::string err;
    // Hooks of the new scene read the real clock; it must be current before Awake runs.
    TimeControl::SetRealtime(_clock.Now() - _pausedTotal);
    auto scene = SceneLoader::LoadFile(relativePath, &err);
    if (!scene) {
        if (error) *error = err;
        Log::Error(err);
        return false;
    }
    // Recorded only after a successful load, so a failed one keeps the earlier path for
    // RestartProcess.
    _scenePath = relativePath;
    SetScene(std::move(scene));
    return true;
}

void Runtime::SetScene(std::unique_ptr<Scene> scene) {
    if (_scene) UnloadScene();
    _scene = std::move(scene);
    if (_scene) {
        // The lambda reads the member at each call, so platformEventPump may be set or replaced
        // after the scene is installed.
        _scene->platformEventPump = [this] {
            if (platformEventPump) platformEventPump();
        };
        Scene::SetActive(_scene.get());
    }
}

void Runtime::UnloadScene() {
    if (!_scene) return;
    // Runs while _scene is still set, so teardown hooks can reach the scene through this object.
    _scene->Teardown();
    _scene.reset();
}

void Runtime::UnloadSceneAtProcessExit() {
    if (!_scene) return;
    _scene->TeardownAtProcessExit();
    _scene.reset();
}

bool Runtime::RestartProcess(std::string* error) {
    std::string path = _scenePath;
    UnloadScene();
    // Comes after the unload, so what teardown hooks write to registered statics does not carry
    // over into the reloaded scene.
    ProcessState::ResetAll();
    Application::ResetForNewProcess();
    _quit = false;
    _paused = false;
    return LoadScene(path, error);
}

void Runtime::Frame() {
    if (!_scene || _quit) return;
    if (_paused) return;
    _scene->RunFrame(_clock.Now() - _pausedTotal);
}

void Runtime::SetPaused(bool paused) {
    if (paused == _paused) return;
    _paused = paused;
    Application::SetPaused(paused);
    // The game's clocks stop while paused: the time away is taken out of what the scene sees.
    if (paused) {
        _pausedAt = _clock.Now();
    } else {
        // Paused at 10 s and resumed at 25 s adds 15, so a frame at clock 26 gives the scene 11.
        _pausedTotal += _clock.Now() - _pausedAt;
    }
    if (_scene) _scene->SendApplicationPause(paused);
}

void Runtime::Quit() {
    if (_quit) return;
    // Set before the event and hooks, so a handler that calls Quit again returns at once. The
    // flush comes last to include preferences written by those hooks.
    _quit = true;
    Application::BeginQuitting();
    Application::quitting().Raise();
    if (_scene) _scene->SendApplicationQuit();
    Prefs::Store().Flush();
}

}  // namespace engine
