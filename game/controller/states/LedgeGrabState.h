#pragma once
// Pulls the character up onto a ledge reached in the air: out of physics control (gravity off, velocity
// zero), the "Climb" animation, and a fixed two-phase path placed frame by frame - to the up position
// during the first _forwardStartTime of the climb, then to the end position - after which control goes
// back to walking or falling. Input is ignored during the climb.
#include "engine/core/Math.h"
#include "game/controller/states/abstract/PlayerState.h"

namespace game {

class LedgeGrabState : public PlayerState {
public:
    explicit LedgeGrabState(PlayerStateMachine& stateMachine) : PlayerState(stateMachine) {}

    // The climb target (the top of the ledge plus 0.1 up); set right before the state is requested.
    void SetLedgePoint(const engine::Vector3& ledgePoint) { _ledgePoint = ledgePoint; }

protected:
    void OnEnter() override;
    void OnLateUpdate() override;
    void OnExit() override;

private:
    engine::Vector3 _ledgePoint{0.0f};     // world
    engine::Vector3 _startPosition{0.0f};  // character position at entry
    engine::Vector3 _upPosition{0.0f};     // end of the first phase
    engine::Vector3 _endPosition{0.0f};    // end of the second phase
    float _timer = 0.0f;                   // seconds since entry
    float _upDuration = 1.0f;              // seconds, the whole climb
    float _forwardOffset = 0.0f;           // metres from the up position to the end position
    float _upOffset = 0.0f;                // metres of the up position above the ledge point
    float _forwardStartTime = 0.8f;        // fraction of the climb at which the second phase begins
};

}  // namespace game
