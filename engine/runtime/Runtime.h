#pragma once
// Owns the running scene and drives it from a clock: the same object serves the windowed game, the
// headless runner and tests. One call to Frame runs one frame and returns (a browser's animation
// callback can drive it).
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Clock.h"
#include "engine/scene/Scene.h"

namespace engine {

class Runtime {
public:
    explicit Runtime(IRealClock& clock);
    ~Runtime();

    // Loads a scene file (relative to the content root), replacing the current scene.
    bool LoadScene(const std::string& relativePath, std::string* error = nullptr);
    void SetScene(std::unique_ptr<Scene> scene);
    Scene* scene() const { return _scene.get(); }
    const std::string& scenePath() const { return _scenePath; }
    // Tears the scene down (OnDisable, OnDestroy).
    void UnloadScene();
    // The same, for a process about to end: every hook runs, the objects' memory is left to the system.
    void UnloadSceneAtProcessExit();
    // A fresh process in-process: unload, reset every registered static, load the same scene again.
    bool RestartProcess(std::string* error = nullptr);

    // One frame at the clock's current reading. While paused the game clock stands still.
    void Frame();
    // Sends OnApplicationPause(paused) once per change.
    void SetPaused(bool paused);
    bool paused() const { return _paused; }
    // Orderly quit: quitting event, OnApplicationQuit to every component, store flushed. Once.
    void Quit();
    bool hasQuit() const { return _quit; }

    IRealClock& clock() const { return _clock; }
    // Frame step 1 of every frame (input from the platform or a replay).
    std::function<void()> platformEventPump;

private:
    IRealClock& _clock;
    std::unique_ptr<Scene> _scene;
    std::string _scenePath;
    bool _paused = false;
    bool _quit = false;
    double _pausedAt = 0.0;
    double _pausedTotal = 0.0;
};

}  // namespace engine
