/*
 * Sets the grounded animator flag whenever falling ends, whatever state follows.
 */
#include "game/controller/states/FallState.h"

#include "game/controller/AnimatorFields.h"

namespace game {

void FallState::OnExit() {
    AirborneState::OnExit();
    SetAnimatorBool(AnimatorFields::IsGrounded, true);
}

}  // namespace game
