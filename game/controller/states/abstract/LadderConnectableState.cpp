/*
 * Checks after each move whether the player steers into an entered ladder volume, and requests the
 * climb if so.
 */
#include "game/controller/states/abstract/LadderConnectableState.h"

#include "game/controller/PlayerStateMachine.h"
#include "game/controller/states/LadderState.h"

namespace game {

engine::Transform* LadderConnectableState::Ladder() const {
    engine::Collider* ladder = StateMachine.LadderInteractionsHandler().EnteredLadder();
    return ladder ? ladder->transform() : nullptr;
}

bool LadderConnectableState::IsInputDirectedIntoLadder() const {
    engine::Transform* ladder = Ladder();
    if (!ladder) return false;
    // The stick's length counts too: pushed straight at an upright ladder, 0.1 is not enough and
    // 0.2 is.
    return glm::dot(ForwardedVelocity(JoystickDirection()), ladder->forward()) > 0.15f;
}

void LadderConnectableState::OnMoveCharacter(const engine::Vector3&) {
    if (Ladder() && IsInputDirectedIntoLadder()) StateMachine.SetState<LadderState>();
}

}  // namespace game
