#include "game/controller/Ladder.h"

#include "game/controller/PlayerStateMachine.h"

namespace game {

namespace {
// The player's machine on the collider's own object, once it has started (its relay exists from then on).
PlayerStateMachine* PlayerOf(engine::Collider& other) {
    auto* player = other.gameObject()->GetComponent<PlayerStateMachine>();
    return player && player->IsReady() ? player : nullptr;
}
}  // namespace

void Ladder::Start() {
    _collider = GetComponent<engine::BoxCollider>();
}

void Ladder::OnTriggerEnter(engine::Collider& other) {
    if (PlayerStateMachine* player = PlayerOf(other))
        player->LadderInteractionsHandler().OnLadderEntered(_collider.Get());
}

void Ladder::OnTriggerExit(engine::Collider& other) {
    if (PlayerStateMachine* player = PlayerOf(other))
        player->LadderInteractionsHandler().OnLadderExited(_collider.Get());
}

}  // namespace game
