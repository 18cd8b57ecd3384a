#include "game/controller/PlayerStateMachine.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"
#include "game/controller/states/CoyoteState.h"
#include "game/controller/states/CrouchState.h"
#include "game/controller/states/FallState.h"
#include "game/controller/states/FallWithoutJumpState.h"
#include "game/controller/states/JumpState.h"
#include "game/controller/states/LadderState.h"
#include "game/controller/states/LedgeGrabState.h"
#include "game/controller/states/WalkState.h"

namespace game {

using engine::Vector3;

PlayerStateMachine::PlayerStateMachine() = default;

PlayerStateMachine::~PlayerStateMachine() = default;

void PlayerStateMachine::Start() {
    _rigidbody = GetComponent<engine::Rigidbody>();
    _collider = GetComponent<engine::CapsuleCollider>();
    if (!_rigidbody || !_collider || !_camera) {
        // A scene error: without these there is nothing to move or steer by. Stop rather than crash.
        engine::Log::Error("PlayerStateMachine on \"" + name() +
                           "\" needs a Rigidbody and a CapsuleCollider on its object" +
                           " and a Camera reference; it is switched off");
        SetEnabled(false);
        return;
    }
    _config = PlayerConfig::Load(*scene());
    if (!_config) {
        // The load logged what is wrong with the file; the player still moves, on the defaults.
        engine::Log::Error("The player runs on the tuning defaults: \"" +
                           std::string(PlayerConfig::kResourcePath) + "\" could not be loaded");
        _config = std::make_shared<PlayerConfig>();
    }
    _surfaceTracker = std::make_unique<game::SurfaceTracker>(*this);
    _ladderInteractionsHandler = std::make_unique<game::LadderInteractionsHandler>();
    InstantiateSkins();
    _skinChanger = std::make_unique<game::SkinChanger>(*this);

    std::vector<std::unique_ptr<PlayerState>> states;
    states.push_back(std::make_unique<WalkState>(*this));
    states.push_back(std::make_unique<FallState>(*this));
    states.push_back(std::make_unique<JumpState>(*this));
    states.push_back(std::make_unique<CoyoteState>(*this));
    states.push_back(std::make_unique<CrouchState>(*this));
    states.push_back(std::make_unique<LadderState>(*this));
    states.push_back(std::make_unique<LedgeGrabState>(*this));
    states.push_back(std::make_unique<FallWithoutJumpState>(*this));
    StatesBuffer = std::move(states);

    SetState<WalkState>();
    _input.Start();
    _ready = true;
}

void PlayerStateMachine::OnUpdate() {
    if (_ready) _input.Update();
}

void PlayerStateMachine::OnFixedUpdate() {
    if (_ready) _surfaceTracker->Update();
}

void PlayerStateMachine::InstantiateSkins() {
    _skinInstances.clear();
    for (const auto& prefab : _config->SkinPrefabs()) {
        if (!prefab) continue;
        engine::GameObject* skin = scene()->Instantiate(prefab.Get(), transform());
        skin->SetActive(false);
        _skinInstances.emplace_back(skin);
    }
}

void PlayerStateMachine::EnableSkin(int index) {
    if (engine::GameObject* current = _currentSkin.Get()) current->SetActive(false);
    _currentSkin = _skinInstances.at(static_cast<size_t>(index));
    _currentSkin->SetActive(true);
    _animator = _currentSkin->GetComponent<engine::Animator>();
}

bool PlayerStateMachine::CheckLedgeGrab(Vector3& ledgePoint) const {
    ledgePoint = Vector3(0.0f);
    // Every layer but the player's own, so its colliders never answer; an unnamed layer gives -1, which
    // (shifted modulo 32) leaves out layer 31 only.
    int playerLayer = engine::LayerMask::NameToLayer("Player");
    int mask = static_cast<int>(~(1u << (static_cast<unsigned>(playerLayer) & 31u)));
    const auto ignoreTriggers = engine::QueryTriggerInteraction::Ignore;

    engine::Transform* t = transform();
    Vector3 p = t->position();
    Vector3 f = t->forward();
    Vector3 u = t->up();
    const Vector3 worldUp(0, 1, 0), worldDown(0, -1, 0);
    float height = _collider->height;
    float radius = _collider->radius;
    float h = height * 1.1f;

    // A top just ahead of the player...
    engine::RaycastHit top;
    if (!engine::Physics::Raycast(p + worldUp * h + f * 0.8f, worldDown, top, 0.5f, mask, ignoreTriggers))
        return false;
    Vector3 point = top.point;
    // ...high enough to be a ledge, not a step...
    if (!(point.y > p.y + height * 0.5f + 0.1f)) return false;
    // ...with nothing in the way at its height (the wall does not go on upwards)...
    if (engine::Physics::Raycast(p + worldUp * h, f, 1.0f, mask, ignoreTriggers)) return false;
    // ...and room for a standing player on it.
    Vector3 m = point + t->rotation() * _collider->center;
    float s = std::max(height * 0.5f - radius, 0.0f);
    if (engine::Physics::CheckCapsule(m - u * s, m + u * s, radius * 0.95f, mask, ignoreTriggers))
        return false;
    ledgePoint = point + worldUp * 0.1f;
    return true;
}

}  // namespace game
