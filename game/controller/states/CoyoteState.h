#pragma once
// A short grace period right after walking or crouching off an edge: for CoyoteFallDelay the character
// hovers (gravity off) while the stick still steers it, and a jump is honoured while less than
// CoyoteJumpDelay has passed. Falls after the larger of the two.
#include "game/controller/states/abstract/FlightMoveState.h"

namespace game {

class CoyoteState : public FlightMoveState {
public:
    explicit CoyoteState(PlayerStateMachine& stateMachine) : FlightMoveState(stateMachine) {}

protected:
    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;

private:
    // Game seconds since entry.
    double elapsedTime() const;
    void OnJumpPerformed();

    float _stateDuration = 0.0f;  // seconds before falling: the larger of the two delays
    double _enterTime = 0.0;      // game clock at entry
};

}  // namespace game
