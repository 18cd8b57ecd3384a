#include "game/controller/states/abstract/FlightMoveState.h"

#include "game/controller/AnimatorFields.h"
#include "game/controller/PlayerStateMachine.h"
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
