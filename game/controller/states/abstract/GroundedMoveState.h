#pragma once
// Grounded movement: gravity off, movement along the ground's slope, the coyote state when the ground is
// lost. Crouching moves at a fixed speed (GroundedMoveState); walking at the run-toggled speed, taken on
// entry (GroundedMoveWithDynamicSpeedState).
#include "game/controller/states/abstract/DynamicSpeedState.h"
#include "game/controller/states/abstract/LadderConnectableState.h"

namespace game {

template <class Base>
class GroundedMove : public Base {
protected:
    using Base::Base;

    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;

private:
    void OnGroundMissed();
};

// Both kinds are compiled once, in GroundedMoveState.cpp.
extern template class GroundedMove<LadderConnectableState>;
extern template class GroundedMove<DynamicSpeedState>;
using GroundedMoveState = GroundedMove<LadderConnectableState>;
using GroundedMoveWithDynamicSpeedState = GroundedMove<DynamicSpeedState>;

}  // namespace game
