/*
 * Swaps the standing capsule for a shorter one while the character crouches. The height found at
 * entry serves twice: OnExit restores it, and the crouch button tests the headroom against it.
 * Both button handlers only request WalkState, so the capsule, the animator flag, the highlight
 * and the subscriptions are undone in one place, OnExit.
 */
#include "game/controller/states/CrouchState.h"

#include "game/controller/AnimatorFields.h"
#include "game/controller/ButtonHighlighter.h"
#include "game/controller/PlayerStateMachine.h"
#include "game/controller/states/WalkState.h"

namespace game {

void CrouchState::OnEnter() {
    GroundedMoveState::OnEnter();
    StateMachine.CurrentSpeed = StateMachine.Config().CrouchSpeed();
    // Read before the capsule shrinks; one line later the standing height would already be
    // overwritten.
    _heightInStay = StateMachine.Collider()->height;
    SetColliderHeight(StateMachine.Config().CrouchColliderHeight());
    SetAnimatorBool(AnimatorFields::IsCrouching, true);
    if (!_buttonHighlighter)
        if (engine::Button* button = StateMachine.Input().CrouchButton())
            _buttonHighlighter = button->GetComponent<ButtonHighlighter>();
    if (_buttonHighlighter) _buttonHighlighter->ShowHighlighter();
    StateMachine.Input().JumpPerformed.Subscribe(this, &CrouchState::OnJumpPerformed);
    StateMachine.Input().CrouchPerformed.Subscribe(this, &CrouchState::OnCrouchPerformed);
}

void CrouchState::OnExit() {
    GroundedMoveState::OnExit();
    SetColliderHeight(_heightInStay);
    SetAnimatorBool(AnimatorFields::IsCrouching, false);
    if (_buttonHighlighter) _buttonHighlighter->HideHighlighter();
    StateMachine.Input().JumpPerformed.Unsubscribe(this, &CrouchState::OnJumpPerformed);
    StateMachine.Input().CrouchPerformed.Unsubscribe(this, &CrouchState::OnCrouchPerformed);
}

void CrouchState::SetColliderHeight(float newHeight) {
    engine::CapsuleCollider* capsule = StateMachine.Collider();
    capsule->height = newHeight;
    capsule->center = engine::Vector3(capsule->center.x, newHeight * 0.5f, capsule->center.z);
}

void CrouchState::OnJumpPerformed() {
    StateMachine.SetState<WalkState>();
}

void CrouchState::OnCrouchPerformed() {
    // The capsule is short now, so the stored height is used: 1.8 casts a ray of 1.8 starting 0.05
    // above the origin.
    if (IsHeadroomClear(_heightInStay)) StateMachine.SetState<WalkState>();
}

}  // namespace game
