#pragma once
// The on-screen notices under "GameCanvas" ("NotEnouthMoney", "FullHangar").
namespace engine {
class Scene;
}

namespace game {
// Activates "GameCanvas/<notice>"; a missing notice is a warning, not a failure of the action.
void ShowNotice(engine::Scene& scene, const char* notice);
}  // namespace game
