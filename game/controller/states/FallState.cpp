#include "game/controller/states/FallState.h"

#include "game/controller/AnimatorFields.h"
#include "game/controller/PlayerStateMachine.h"

namespace game {

void FallState::OnEnter() {
    FlightMoveState::OnEnter();
    SetAnimatorTrigger(AnimatorFields::Jumped);
    SetAnimatorBool(AnimatorFields::IsGrounded, false);
    StateMachine.Input().JumpPerformed.Subscribe(this, &FallState::OnJumpPerformed);
}

void FallState::OnUpdate() {
    FlightMoveState::OnUpdate();
    TryGrabLedge();
}

void FallState::OnExit() {
    FlightMoveState::OnExit();
    SetAnimatorBool(AnimatorFields::IsGrounded, true);
    StateMachine.Input().JumpPerformed.Unsubscribe(this, &FallState::OnJumpPerformed);
}

void FallState::OnJumpPerformed() {
    PerformAirJump();
}

}  // namespace game
