#include "game/controller/states/LadderState.h"

#include "game/controller/AnimatorFields.h"
#include "game/controller/Ladder.h"
#include "game/controller/PlayerStateMachine.h"
#include "game/controller/states/FallState.h"
#include "game/controller/states/WalkState.h"

namespace game {

using engine::Vector2;
using engine::Vector3;

engine::Collider* LadderState::Ladder() const {
    return StateMachine.LadderInteractionsHandler().EnteredLadder();
}

float LadderState::ForwardToLadderDotProduct() const {
    engine::Collider* ladder = Ladder();
    if (!ladder) return 0.0f;
    return glm::dot(ForwardedVelocity(JoystickDirection()), ladder->transform()->forward());
}

void LadderState::LookAtLadder() {
    engine::Collider* ladder = Ladder();
    if (!ladder) return;
    StateMachine.transform()->SetRotation(
        engine::math::LookRotation(ladder->transform()->forward(), Vector3(0, 1, 0)));
}

void LadderState::OnEnter() {
    _goneBeforeEntry = Ladder() == nullptr;
    SetGravity(false);
    StateMachine.Rigidbody()->SetVelocity(Vector3(0.0f));
    SetAnimatorBool(AnimatorFields::IsClimbing, true);
    LookAtLadder();
    StateMachine.Input().JumpPerformed.Subscribe(this, &LadderState::OnJumpPerformed);
    StateMachine.LadderInteractionsHandler().LadderExited.Subscribe(this, &LadderState::OnLadderExited);
    StateMachine.SurfaceTracker().GroundFound.Subscribe(this, &LadderState::OnGroundFound);
}

void LadderState::OnUpdate() {
    PlayerState::OnUpdate();
    if (!Ladder()) {
        // Leaving is requested here, not on entry: a request made while a switch is applied is dropped.
        // Without it the player would hang in the air with gravity off until the jump button.
        if (_goneBeforeEntry) LeaveLadder();
        // A ladder destroyed mid-climb without an exit message: keep the velocity until an event moves
        // the state on.
        return;
    }
    Vector2 d = JoystickDirection();
    float climb = 0.0f;
    if (glm::dot(d, d) >= 1e-10f) {
        if (IsInputDirectedIntoLadder())
            climb = IsHeadroomClear(StateMachine.Collider()->height + 0.1f) ? 1.0f : 0.0f;
        else
            climb = -1.0f;
    }
    MoveCharacter(Vector3(
        0.0f, climb * engine::math::Magnitude(d) * StateMachine.Config().ClimbingLadderSpeed(), 0.0f));
    SetAnimatorFloat(AnimatorFields::Velocity, climb);
}

void LadderState::OnExit() {
    // Gravity stays off: the next state sets it.
    SetAnimatorBool(AnimatorFields::IsClimbing, false);
    StateMachine.Input().JumpPerformed.Unsubscribe(this, &LadderState::OnJumpPerformed);
    StateMachine.LadderInteractionsHandler().LadderExited.Unsubscribe(this, &LadderState::OnLadderExited);
    StateMachine.SurfaceTracker().GroundFound.Unsubscribe(this, &LadderState::OnGroundFound);
}

void LadderState::LeaveLadder() {
    if (StateMachine.SurfaceTracker().IsGrounded())
        StateMachine.SetState<WalkState>();
    else
        StateMachine.SetState<FallState>();
}

void LadderState::OnJumpPerformed() {
    LeaveLadder();
}

void LadderState::OnLadderExited(engine::Collider*) {
    LeaveLadder();
}

void LadderState::OnGroundFound() {
    engine::Collider* ground = StateMachine.SurfaceTracker().Hit().collider;
    // Steps that are part of a ladder do not end the climb.
    if (ground && ground->GetComponent<game::Ladder>()) return;
    StateMachine.SetState<WalkState>();
}

}  // namespace game
