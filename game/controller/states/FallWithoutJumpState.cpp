/*
 * Runs the shared flight movement without subscribing to the jump button, clearing the grounded
 * animator flag on entry and setting it on exit.
 */
#include "game/controller/states/FallWithoutJumpState.h"

#include "game/controller/AnimatorFields.h"

namespace game {

void FallWithoutJumpState::OnEnter() {
    FlightMoveState::OnEnter();
    SetAnimatorBool(AnimatorFields::IsGrounded, false);
}

void FallWithoutJumpState::OnUpdate() {
    FlightMoveState::OnUpdate();
    TryGrabLedge();
}

void FallWithoutJumpState::OnExit() {
    FlightMoveState::OnExit();
    SetAnimatorBool(AnimatorFields::IsGrounded, true);
}

}  // namespace game
