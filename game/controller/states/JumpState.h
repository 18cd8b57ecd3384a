#pragma once
// After a jump from the ground or from coyote time: one air jump allowed, ledges grabbed.
#include "game/controller/states/abstract/AirborneState.h"

namespace game {

class JumpState : public AirborneState {
public:
    explicit JumpState(PlayerStateMachine& stateMachine) : AirborneState(stateMachine) {}
};

}  // namespace game
