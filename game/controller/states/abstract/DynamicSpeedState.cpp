/*
 * Keeps the state machine's shared CurrentSpeed in step with the run toggle while the state is
 * active.
 */
#include "game/controller/states/abstract/DynamicSpeedState.h"

#include "game/controller/PlayerStateMachine.h"

namespace game {

void DynamicSpeedState::OnEnter() {
    InputPlayer& input = StateMachine.Input();
    // The events are heard only between entry and exit, so a toggle made while crouching is
    // missed; reading the flag here picks it up.
    StateMachine.CurrentSpeed =
        input.IsRunning() ? StateMachine.Config().RunSpeed() : StateMachine.Config().WalkSpeed();
    input.RunPerformed.Subscribe(this, &DynamicSpeedState::OnRunPerformed);
    input.RunCancelled.Subscribe(this, &DynamicSpeedState::OnRunCancelled);
}

void DynamicSpeedState::OnExit() {
    InputPlayer& input = StateMachine.Input();
    input.RunPerformed.Unsubscribe(this, &DynamicSpeedState::OnRunPerformed);
    input.RunCancelled.Unsubscribe(this, &DynamicSpeedState::OnRunCancelled);
}

void DynamicSpeedState::OnRunPerformed() {
    StateMachine.CurrentSpeed = StateMachine.Config().RunSpeed();
}

void DynamicSpeedState::OnRunCancelled() {
    StateMachine.CurrentSpeed = StateMachine.Config().WalkSpeed();
}

}  // namespace game
