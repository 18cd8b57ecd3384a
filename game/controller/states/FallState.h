#pragma once
// Falling without having jumped (off an edge after coyote time, off a ladder, after a climb in the air):
// one air jump allowed, ledges grabbed.
#include "game/controller/states/abstract/AirborneState.h"

namespace game {

class FallState : public AirborneState {
public:
    explicit FallState(PlayerStateMachine& stateMachine) : AirborneState(stateMachine) {}

protected:
    void OnExit() override;
};

}  // namespace game
