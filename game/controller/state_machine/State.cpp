/*
 * Runs a state's hooks; listeners hear of an entry or exit only after its hook returns.
 */
#include "game/controller/state_machine/State.h"

namespace game {

void State::Enter() {
    OnEnter();
    StateEntered.Raise();
}

void State::Update() {
    OnUpdate();
}

void State::LateUpdate() {
    OnLateUpdate();
}

void State::Exit() {
    OnExit();
    StateExited.Raise();
}

}  // namespace game
