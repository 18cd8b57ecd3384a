#pragma once
// The on-screen notices under "GameCanvas" ("NotEnouthMoney", "FullHangar").
#include <map>
#include <string>

namespace engine {
class Scene;
}

namespace game {
// Activates "GameCanvas/<notice>"; a missing notice is a warning, not a failure of the action.
void ShowNotice(engine::Scene& scene, const char* notice);
// How often each notice was shown in this process (the run report prints it).
const std::map<std::string, int>& NoticeCounts();
}  // namespace game
