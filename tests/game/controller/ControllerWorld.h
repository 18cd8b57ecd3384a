#pragma once
// A headless world for the controller tests: a fixture scene (tests/fixtures/controller/scenes) with the
// player rig appended (player, camera rig, on-screen controls), a fresh process state and the fixture
// tuning asset of the chosen variant (tests/fixtures/controller/<variant>; "defaults" is the construction
// defaults). Each Step() is one frame of one physics step (0.02 s).
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Joystick.h"
#include "game/controller/PlayerStateMachine.h"

namespace controllertest {

// A scene built by the test itself rather than read from the fixtures.
struct SceneText {
    std::string name;
    std::string json;
};

class ControllerWorld {
public:
    explicit ControllerWorld(const std::string& sceneName, const std::string& variant = "defaults");
    explicit ControllerWorld(const SceneText& scene, const std::string& variant = "defaults");
    ~ControllerWorld();
    ControllerWorld(const ControllerWorld&) = delete;
    ControllerWorld& operator=(const ControllerWorld&) = delete;

    engine::Scene& scene() { return *_scene; }
    // Every message logged since the world was built (the console stays quiet).
    engine::LogCapture& log() { return _log; }
    game::PlayerStateMachine& player() { return *_player; }
    engine::Rigidbody& body() { return *_player->Rigidbody(); }
    engine::Transform& playerTransform() { return *_player->transform(); }
    engine::Vector3 position() { return _player->transform()->position(); }
    engine::Vector3 velocity() { return _player->Rigidbody()->velocity(); }
    // The class name of the current state ("WalkState"), "" before the first step.
    std::string State() const;
    template <typename T>
    bool Is() const {
        return dynamic_cast<T*>(_player->CurrentState()) != nullptr;
    }

    // Before the first step: where the player starts and which way it faces (yaw, degrees).
    void Place(const engine::Vector3& position, float yawDegrees = 0.0f);
    // The camera: the rig is switched off and the camera turned to this yaw and pitch (degrees).
    void SetCamera(float yawDegrees, float pitchDegrees);

    void Stick(engine::Vector2 direction);
    void Click(const std::string& buttonName);
    engine::Button& ButtonNamed(const std::string& name);
    engine::GameObject& Find(const std::string& path);

    void Step(int frames = 1);
    // Steps until the predicate holds or the frame budget runs out; returns whether it held.
    template <typename P>
    bool StepUntil(P pred, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (pred()) return true;
            Step();
        }
        return pred();
    }

    // Records the state name at every physics step (after the step).
    const std::vector<std::string>& StateLog() const { return _stateLog; }

private:
    void Build(const std::string& sceneText, const std::string& sceneName, const std::string& variant);

    engine::LogCapture _log;
    std::unique_ptr<engine::Scene> _scene;
    game::PlayerStateMachine* _player = nullptr;
    std::string _previousRoot;
    std::vector<std::string> _stateLog;
};

}  // namespace controllertest
