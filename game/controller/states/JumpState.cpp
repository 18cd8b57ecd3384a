/*
 * Triggers the jump animation, then steers through the shared flight movement and looks for a
 * ledge after each move. A further press goes to PerformAirJump.
 */
#include "game/controller/states/JumpState.h"

#include "game/controller/AnimatorFields.h"
#include "game/controller/PlayerStateMachine.h"

namespace game {

void JumpState::OnEnter() {
    FlightMoveState::OnEnter();
    SetAnimatorTrigger(AnimatorFields::Jumped);
    SetAnimatorBool(AnimatorFields::IsGrounded, false);
    StateMachine.Input().JumpPerformed.Subscribe(this, &JumpState::OnJumpPerformed);
}

void JumpState::OnUpdate() {
    FlightMoveState::OnUpdate();
    TryGrabLedge();
}

// Leaves the grounded flag alone; on landing, FlightMoveState::OnGroundFound sets it.
void JumpState::OnExit() {
    FlightMoveState::OnExit();
    StateMachine.Input().JumpPerformed.Unsubscribe(this, &JumpState::OnJumpPerformed);
}

void JumpState::OnJumpPerformed() {
    PerformAirJump();
}

}  // namespace game
