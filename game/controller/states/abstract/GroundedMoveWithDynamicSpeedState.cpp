/*
 * Moves the character along the ground at CurrentSpeed, which the base sets at entry and changes
 * with the run toggle. A missed ground hands over to CoyoteState.
 */
#include "game/controller/states/abstract/GroundedMoveWithDynamicSpeedState.h"

#include "game/controller/AnimatorFields.h"
#include "game/controller/PlayerStateMachine.h"
#include "game/controller/states/CoyoteState.h"

namespace game {

void GroundedMoveWithDynamicSpeedState::OnEnter() {
    DynamicSpeedState::OnEnter();
    // With gravity off, ForwardedVelocity adds no vertical part, so the slope projection in
    // MoveCharacterAlongSurface starts from a purely horizontal velocity.
    SetGravity(false);
    SetAnimatorBool(AnimatorFields::IsGrounded, true);
    StateMachine.SurfaceTracker().GroundMissed.Subscribe(this,
                                                         &GroundedMoveWithDynamicSpeedState::OnGroundMissed);
}

void GroundedMoveWithDynamicSpeedState::OnUpdate() {
    PlayerState::OnUpdate();
    MoveCharacterForwarded(JoystickDirection() * StateMachine.CurrentSpeed, true);
}

void GroundedMoveWithDynamicSpeedState::OnExit() {
    DynamicSpeedState::OnExit();
    StateMachine.SurfaceTracker().GroundMissed.Unsubscribe(
        this, &GroundedMoveWithDynamicSpeedState::OnGroundMissed);
}

void GroundedMoveWithDynamicSpeedState::OnGroundMissed() {
    StateMachine.SetState<CoyoteState>();
}

}  // namespace game
