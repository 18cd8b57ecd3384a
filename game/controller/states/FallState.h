#pragma once
// Falling without having jumped (off an edge after coyote time, off a ladder, after a climb in the air):
// one air jump allowed, ledges grabbed.
#include "game/controller/states/abstract/FlightMoveState.h"

namespace game {

class FallState : public FlightMoveState {
public:
    explicit FallState(PlayerStateMachine& stateMachine) : FlightMoveState(stateMachine) {}

protected:
    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;

private:
    void OnJumpPerformed();
};

}  // namespace game
