#include "game/controller/states/abstract/FlightMoveState.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/controller/AnimatorFields.h"
#include "game/controller/PlayerStateMachine.h"
#include "game/controller/SurfaceTracker.h"
#include "game/controller/states/FallWithoutJumpState.h"
#include "game/controller/states/LedgeGrabState.h"
#include "game/controller/states/WalkState.h"

namespace game {

void FlightMoveState::OnEnter() {
    DynamicSpeedState::OnEnter();
    SetGravity(true);
    StateMachine.SurfaceTracker().GroundFound.Subscribe(this, &FlightMoveState::OnGroundFound);
}

void FlightMoveState::OnUpdate() {
    PlayerState::OnUpdate();
    MoveCharacterForwarded(JoystickDirection() * StateMachine.CurrentSpeed, false);
    // Pushing into a slope too steep to stand on: frictionless contacts would turn the push into a climb,
    // so the part of the move into the slope is dropped and the player slides off instead.
    SurfaceTracker& tracker = StateMachine.SurfaceTracker();
    if (tracker.OnSteepSurface()) {
        engine::Vector3 n = tracker.GetSurfaceNormal();
        engine::Vector3 away = engine::math::Normalized(engine::Vector3(n.x, 0.0f, n.z));
        engine::Vector3 v = StateMachine.Rigidbody()->velocity();
        float into = glm::dot(engine::Vector3(v.x, 0.0f, v.z), away);
        if (into < 0.0f) {
            v -= away * into;
            if (v.y > 0.0f) v.y = 0.0f;
            StateMachine.Rigidbody()->SetVelocity(v);
        }
    }
    // A fall that would carry the feet into the ground within this step ends on it instead: sunk into the
    // floor, the body would be pushed back out over several steps.
    engine::Rigidbody* body = StateMachine.Rigidbody();
    engine::Vector3 v = body->velocity();
    const float dt = engine::Time::fixedDeltaTime();
    // The step adds its gravity before it moves the body.
    const float gravity = body->useGravity ? engine::Physics::gravity.y * dt : 0.0f;
    float drop = -(v.y + gravity) * dt;
    if (drop <= 0.0f) return;
    tracker.Probe(std::max(drop, SurfaceTracker::kBand));
    if (tracker.OnWalkableGround() && tracker.GroundGap() < drop) {
        v.y = -tracker.GroundGap() / dt - gravity;
        body->SetVelocity(v);
    }
}

void FlightMoveState::OnExit() {
    DynamicSpeedState::OnExit();
    StateMachine.SurfaceTracker().GroundFound.Unsubscribe(this, &FlightMoveState::OnGroundFound);
}

void FlightMoveState::OnGroundFound() {
    SetAnimatorBool(AnimatorFields::IsGrounded, true);
    StateMachine.SetState<WalkState>();
}

void FlightMoveState::TryGrabLedge() {
    engine::Vector3 ledgePoint(0.0f);
    if (!StateMachine.CheckLedgeGrab(ledgePoint)) return;
    StateMachine.GetState<LedgeGrabState>()->SetLedgePoint(ledgePoint);
    StateMachine.SetState<LedgeGrabState>();
}

void FlightMoveState::PerformAirJump() {
    if (!IsHeadroomClear(StateMachine.Collider()->height + 0.5f)) return;
    PerformJump();
    StateMachine.SetState<FallWithoutJumpState>();
}

}  // namespace game
