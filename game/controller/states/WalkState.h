#pragma once
// The default state: the player starts in it, and every landing, every ladder exit on the ground and every
// finished ledge climb on the ground comes back to it. Moves at walking or running speed, starts jumps
// and crouching.
#include "game/controller/states/abstract/GroundedMoveState.h"

namespace game {

class WalkState : public GroundedMoveWithDynamicSpeedState {
public:
    explicit WalkState(PlayerStateMachine& stateMachine) : GroundedMoveWithDynamicSpeedState(stateMachine) {}

protected:
    void OnEnter() override;
    void OnExit() override;

private:
    // Jumps when the headroom ray (capsule height + 0.5) is clear; else the press is dropped.
    void OnJumpPerformed();
    void OnCrouchPerformed();
};

}  // namespace game
