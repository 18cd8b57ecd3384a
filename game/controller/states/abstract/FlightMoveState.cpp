#include "game/controller/states/abstract/FlightMoveState.h"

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
