#include "game/controller/states/abstract/GroundedMoveState.h"

#include "game/controller/AnimatorFields.h"
#include "game/controller/PlayerStateMachine.h"
#include "game/controller/states/CoyoteState.h"

namespace game {

void GroundedMoveState::OnEnter() {
    SetGravity(false);
    SetAnimatorBool(AnimatorFields::IsGrounded, true);
    StateMachine.SurfaceTracker().GroundMissed.Subscribe(this, &GroundedMoveState::OnGroundMissed);
}

void GroundedMoveState::OnUpdate() {
    PlayerState::OnUpdate();
    MoveCharacterForwarded(JoystickDirection() * StateMachine.CurrentSpeed, true);
}

void GroundedMoveState::OnExit() {
    StateMachine.SurfaceTracker().GroundMissed.Unsubscribe(this, &GroundedMoveState::OnGroundMissed);
}

void GroundedMoveState::OnGroundMissed() {
    StateMachine.SetState<CoyoteState>();
}

}  // namespace game
