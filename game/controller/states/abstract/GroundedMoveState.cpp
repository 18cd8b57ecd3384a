/*
 * Implements grounded movement once for two bases, which differ in how the speed is set. Losing
 * the ground leads to CoyoteState.
 */
#include "game/controller/states/abstract/GroundedMoveState.h"

#include "game/controller/AnimatorFields.h"
#include "game/controller/PlayerStateMachine.h"
#include "game/controller/states/CoyoteState.h"

namespace game {

template <class Base>
void GroundedMove<Base>::OnEnter() {
    Base::OnEnter();
    // Members of a base that depends on a template parameter are found only through this-> or
    // Base::.
    this->SetGravity(false);
    this->SetAnimatorBool(AnimatorFields::IsGrounded, true);
    this->StateMachine.SurfaceTracker().GroundMissed.Subscribe(this, &GroundedMove::OnGroundMissed);
}

template <class Base>
void GroundedMove<Base>::OnUpdate() {
    PlayerState::OnUpdate();
    this->MoveCharacterForwarded(this->JoystickDirection() * this->StateMachine.CurrentSpeed, true);
}

template <class Base>
void GroundedMove<Base>::OnExit() {
    Base::OnExit();
    this->StateMachine.SurfaceTracker().GroundMissed.Unsubscribe(this, &GroundedMove::OnGroundMissed);
}

template <class Base>
void GroundedMove<Base>::OnGroundMissed() {
    this->StateMachine.template SetState<CoyoteState>();
}

// The member bodies are visible only in this file, so a further base needs its own instantiation
// here to link.
template class GroundedMove<LadderConnectableState>;
template class GroundedMove<DynamicSpeedState>;

}  // namespace game
