#include "game/controller/states/CoyoteState.h"

#include "engine/core/Time.h"
#include "game/controller/PlayerStateMachine.h"
#include "game/controller/states/FallState.h"
#include "game/controller/states/JumpState.h"

namespace game {

float CoyoteState::elapsedTime() const {
    return engine::Time::time() - _enterTime;
}

void CoyoteState::OnEnter() {
    FlightMoveState::OnEnter();
    SetGravity(false);  // hover first
    const PlayerConfig& config = StateMachine.Config();
    _stateDuration = config.CoyoteJumpDelay() > config.CoyoteFallDelay() ? config.CoyoteJumpDelay()
                                                                         : config.CoyoteFallDelay();
    _enterTime = engine::Time::time();
    StateMachine.Input().JumpPerformed.Subscribe(this, &CoyoteState::OnJumpPerformed);
}

void CoyoteState::OnUpdate() {
    FlightMoveState::OnUpdate();
    if (elapsedTime() > StateMachine.Config().CoyoteFallDelay()) SetGravity(true);
    if (elapsedTime() > _stateDuration) StateMachine.SetState<FallState>();
}

void CoyoteState::OnExit() {
    FlightMoveState::OnExit();
    StateMachine.Input().JumpPerformed.Unsubscribe(this, &CoyoteState::OnJumpPerformed);
}

void CoyoteState::OnJumpPerformed() {
    if (elapsedTime() >= StateMachine.Config().CoyoteJumpDelay()) return;
    PerformJump();
    StateMachine.SetState<JumpState>();
}

}  // namespace game
