#include "game/controller/states/CoyoteState.h"

#include "engine/core/Time.h"
#include "game/controller/PlayerStateMachine.h"
#include "game/controller/states/FallState.h"
#include "game/controller/states/JumpState.h"

namespace game {

namespace {
// The game clock of Time::time() in double. A float clock a few seconds in reads 15 steps of 0.02 s as
// 0.3000002 s, which would put the fall one step before the first step past the delay.
double GameClock() {
    return engine::Time::inFixedTimeStep() ? engine::Time::fixedTimeAsDouble() : engine::Time::timeAsDouble();
}
}  // namespace

double CoyoteState::elapsedTime() const {
    return GameClock() - _enterTime;
}

void CoyoteState::OnEnter() {
    FlightMoveState::OnEnter();
    SetGravity(false);  // hover first
    const PlayerConfig& config = StateMachine.Config();
    _stateDuration = config.CoyoteJumpDelay() > config.CoyoteFallDelay() ? config.CoyoteJumpDelay()
                                                                         : config.CoyoteFallDelay();
    _enterTime = GameClock();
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
