#pragma once
// After a jump from the ground or from coyote time: one air jump allowed, ledges grabbed.
#include "game/controller/states/abstract/FlightMoveState.h"

namespace game {

class JumpState : public FlightMoveState {
public:
    explicit JumpState(PlayerStateMachine& stateMachine) : FlightMoveState(stateMachine) {}

protected:
    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;

private:
    void OnJumpPerformed();
};

}  // namespace game
