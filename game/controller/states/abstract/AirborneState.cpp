/*
 * Shares one flight cycle between its derived states: steer, then look for a ledge, with the jump
 * button leading to PerformAirJump.
 */
#include "game/controller/states/abstract/AirborneState.h"

#include "game/controller/AnimatorFields.h"
#include "game/controller/PlayerStateMachine.h"

namespace game {

void AirborneState::OnEnter() {
    FlightMoveState::OnEnter();
    SetAnimatorTrigger(AnimatorFields::Jumped);
    SetAnimatorBool(AnimatorFields::IsGrounded, false);
    StateMachine.Input().JumpPerformed.Subscribe(this, &AirborneState::OnJumpPerformed);
}

void AirborneState::OnUpdate() {
    FlightMoveState::OnUpdate();
    TryGrabLedge();
}

// The grounded flag is not touched here; FallState sets it in its own exit.
void AirborneState::OnExit() {
    FlightMoveState::OnExit();
    StateMachine.Input().JumpPerformed.Unsubscribe(this, &AirborneState::OnJumpPerformed);
}

void AirborneState::OnJumpPerformed() {
    PerformAirJump();
}

}  // namespace game
