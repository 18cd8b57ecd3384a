/*
 * Copes with overlapping ladders: after entering A then B, leaving A changes nothing, while
 * leaving B clears the reference and raises LadderExited.
 */
#include "game/controller/LadderInteractionsHandler.h"

namespace game {

void LadderInteractionsHandler::OnLadderEntered(engine::Collider* ladder) {
    _enteredLadder = ladder;
    LadderEntered.Raise(ladder);
}

void LadderInteractionsHandler::OnLadderExited(engine::Collider* ladder) {
    if (!ladder || ladder != _enteredLadder.Get()) return;
    _enteredLadder.Reset();
    LadderExited.Raise(ladder);
}

}  // namespace game
