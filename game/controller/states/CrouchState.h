#pragma once
// Crouching: crouching speed with a shorter capsule, the crouch button highlighted, and back to walking
// when the player asks to stand up and there is room. Every way out restores the capsule it found.
#include "engine/scene/Object.h"
#include "game/controller/states/abstract/GroundedMoveState.h"

namespace game {

class ButtonHighlighter;

class CrouchState : public GroundedMoveState {
public:
    explicit CrouchState(PlayerStateMachine& stateMachine) : GroundedMoveState(stateMachine) {}

protected:
    void OnEnter() override;
    void OnExit() override;

private:
    // Capsule height; the centre goes to half of it, so the feet stay at the character's origin.
    void SetColliderHeight(float newHeight);
    // The jump button only stands the character up: no headroom test, no jump.
    void OnJumpPerformed();
    // Stands up when the space up to 0.05 above the standing head is free; else stays crouched.
    void OnCrouchPerformed();

    engine::Ref<ButtonHighlighter> _buttonHighlighter;  // found at the first entry, then reused
    float _heightInStay = 0.0f;                         // the standing height to restore, metres
};

}  // namespace game
