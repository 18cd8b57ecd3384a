#pragma once
// After a jump (JumpState) or falling without having jumped (FallState: off an edge after coyote time, off
// a ladder, after a climb in the air): one air jump allowed, ledges grabbed.
#include "game/controller/states/abstract/FlightMoveState.h"

namespace game {

class AirborneState : public FlightMoveState {
protected:
    using FlightMoveState::FlightMoveState;

    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;

private:
    void OnJumpPerformed();
};

}  // namespace game
