/*
 * Adds the jump and crouch buttons to grounded movement at the run-toggled speed. Both are heard
 * only between entry and exit, so other states can give them another meaning.
 */
#include "game/controller/states/WalkState.h"

#include "game/controller/PlayerStateMachine.h"
#include "game/controller/states/CrouchState.h"
#include "game/controller/states/JumpState.h"

namespace game {

void WalkState::OnEnter() {
    GroundedMoveWithDynamicSpeedState::OnEnter();
    StateMachine.Input().JumpPerformed.Subscribe(this, &WalkState::OnJumpPerformed);
    StateMachine.Input().CrouchPerformed.Subscribe(this, &WalkState::OnCrouchPerformed);
}

void WalkState::OnExit() {
    GroundedMoveWithDynamicSpeedState::OnExit();
    StateMachine.Input().JumpPerformed.Unsubscribe(this, &WalkState::OnJumpPerformed);
    StateMachine.Input().CrouchPerformed.Unsubscribe(this, &WalkState::OnCrouchPerformed);
}

void WalkState::OnJumpPerformed() {
    if (!IsHeadroomClear(StateMachine.Collider()->height + 0.5f)) return;
    // The launch speed is set here, before the switch: JumpState's entry does not launch, and
    // flight movement carries the vertical speed on.
    PerformJump();
    StateMachine.SetState<JumpState>();
}

void WalkState::OnCrouchPerformed() {
    StateMachine.SetState<CrouchState>();
}

}  // namespace game
