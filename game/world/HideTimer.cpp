/*
 * Each enable starts a real-time wait that ends by switching the object off.
 */
#include "game/world/HideTimer.h"

#include "engine/scene/GameObject.h"

namespace game {

void HideTimer::OnEnable() {
    StartRoutine(Timer());
}

engine::Routine HideTimer::Timer() {
    co_await engine::WaitForSecondsRealtime(time);
    gameObject()->SetActive(false);
}

}  // namespace game
