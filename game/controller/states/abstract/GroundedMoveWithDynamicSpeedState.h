#pragma once
// Grounded movement at the run-toggled speed (walking): the dynamic-speed entry, then gravity off,
// movement along the ground's slope and the coyote state when the ground is lost.
#include "game/controller/states/abstract/DynamicSpeedState.h"

namespace game {

class GroundedMoveWithDynamicSpeedState : public DynamicSpeedState {
protected:
    using DynamicSpeedState::DynamicSpeedState;

    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;

private:
    void OnGroundMissed();
};

}  // namespace game
