#pragma once
// Grounded movement at a fixed speed (crouching): gravity off, movement along the ground's slope, the
// coyote state when the ground is lost.
#include "game/controller/states/abstract/LadderConnectableState.h"

namespace game {

class GroundedMoveState : public LadderConnectableState {
protected:
    using LadderConnectableState::LadderConnectableState;

    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;

private:
    void OnGroundMissed();
};

}  // namespace game
