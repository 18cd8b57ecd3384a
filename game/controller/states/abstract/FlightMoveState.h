#pragma once
// Airborne movement (coyote time, jumping, falling, falling after the air jump): the run-toggled speed,
// gravity on, horizontal steering relative to the camera, and walking again when the ground is found.
#include "game/controller/states/abstract/DynamicSpeedState.h"

namespace game {

class FlightMoveState : public DynamicSpeedState {
protected:
    using DynamicSpeedState::DynamicSpeedState;

    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;

    // The ledge test of the jumping and falling states, after their move: on a ledge, hands its point to
    // the ledge-grab state and requests it.
    void TryGrabLedge();
    // The air jump of the jumping and falling states: dropped under a low ceiling, else launched into
    // FallWithoutJumpState.
    void PerformAirJump();

private:
    void OnGroundFound();
};

}  // namespace game
