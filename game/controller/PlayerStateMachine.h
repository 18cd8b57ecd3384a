#pragma once
// The component on the player's object that ties the character controller together: at start it gathers
// the rigid body and capsule, loads the tuning asset, creates the ground tracker, the ladder relay and the
// skins, builds the eight movement states and asks for walking; afterwards it polls the on-screen input
// every frame and casts for ground every physics step. Every movement state reaches the rest of the
// controller through its accessors.
//
// One physics step of the player, in order: apply a pending state switch; the current state's update
// (joystick -> rigid body velocity, "Velocity"); the ground cast; ground events, whose listeners may
// request the next switch.
#include <memory>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "game/controller/InputPlayer.h"
#include "game/controller/LadderInteractionsHandler.h"
#include "game/controller/PlayerConfig.h"
#include "game/controller/SkinChanger.h"
#include "game/controller/SurfaceTracker.h"
#include "game/controller/state_machine/StateMachine.h"
#include "game/controller/states/abstract/PlayerState.h"

namespace game {

class PlayerStateMachine : public StateMachine<PlayerState> {
public:
    PlayerStateMachine();
    ~PlayerStateMachine() override;

    // ---- Dependencies (scene data)
    // The view camera; its orientation turns the joystick into world directions.
    engine::Camera* Camera() const { return _camera.Get(); }
    // The on-screen controls.
    InputPlayer& Input() { return _input; }
    const InputPlayer& Input() const { return _input; }

    // ---- set at start
    const PlayerConfig& Config() const { return *_config; }
    bool HasConfig() const { return static_cast<bool>(_config); }
    // The animation controller of the skin shown; null while no skin is shown.
    engine::Animator* Animator() const { return _animator.Get(); }
    engine::Rigidbody* Rigidbody() const { return _rigidbody.Get(); }
    engine::CapsuleCollider* Collider() const { return _collider.Get(); }
    game::SurfaceTracker& SurfaceTracker() { return *_surfaceTracker; }
    game::LadderInteractionsHandler& LadderInteractionsHandler() { return *_ladderInteractionsHandler; }
    engine::GameObject* CurrentSkin() const { return _currentSkin.Get(); }
    const std::vector<engine::Ref<engine::GameObject>>& SkinInstances() const { return _skinInstances; }
    game::SkinChanger& SkinChanger() { return *_skinChanger; }

    // The horizontal speed (m/s) the movement states multiply the joystick direction by; written by them.
    float CurrentSpeed = 0.0f;

    // Shows skin `index` and makes its animation controller the Animator.
    void EnableSkin(int index);
    // The ledge test of the airborne states: true, with the climb target in ledgePoint, when there is a
    // top just ahead that is high enough, nothing blocks the way at its height and a standing player fits
    // on it; false with ledgePoint zero otherwise. Changes nothing else.
    bool CheckLedgeGrab(engine::Vector3& ledgePoint) const;

    // Started with everything it needs (a scene missing its rigid body, capsule or camera leaves it off).
    bool IsReady() const { return _ready; }

    void Start() override;

    template <class R>
    static void Reflect(R& r) {
        ReflectMachine(r);
        r.Field("Camera", &PlayerStateMachine::_camera, "the view camera");
        r.Field("Input", &PlayerStateMachine::_input, "the on-screen controls");
    }

protected:
    void OnUpdate() override;
    void OnFixedUpdate() override;

private:
    void InstantiateSkins();

    engine::Ref<engine::Camera> _camera;
    InputPlayer _input;
    std::shared_ptr<const PlayerConfig> _config;
    engine::Ref<engine::Animator> _animator;
    engine::Ref<engine::Rigidbody> _rigidbody;
    engine::Ref<engine::CapsuleCollider> _collider;
    std::unique_ptr<game::SurfaceTracker> _surfaceTracker;
    std::unique_ptr<game::LadderInteractionsHandler> _ladderInteractionsHandler;
    engine::Ref<engine::GameObject> _currentSkin;
    std::vector<engine::Ref<engine::GameObject>> _skinInstances;
    std::unique_ptr<game::SkinChanger> _skinChanger;
    bool _ready = false;
};

}  // namespace game
