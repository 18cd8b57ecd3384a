#pragma once
// After the one air jump: no further jumps until the ground is found; ledges still grabbed.
#include "game/controller/states/abstract/FlightMoveState.h"

namespace game {

class FallWithoutJumpState : public FlightMoveState {
public:
    explicit FallWithoutJumpState(PlayerStateMachine& stateMachine) : FlightMoveState(stateMachine) {}

protected:
    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;
};

}  // namespace game
