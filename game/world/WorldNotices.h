#pragma once
// The on-screen notices under "GameCanvas" ("NotEnouthMoney", "FullHangar").
#include <map>
#include <string>

#include "engine/core/Event.h"

namespace engine {
class Scene;
}

namespace game {
// Activates "GameCanvas/<notice>"; a missing notice is a warning, not a failure of the action.
void ShowNotice(engine::Scene& scene, const char* notice);
// Hides a notice that stays until told (one without a timer of its own).
void HideNotice(engine::Scene& scene, const char* notice);
// How often each notice was shown in this process (the run report prints it).
const std::map<std::string, int>& NoticeCounts();
// Counts a notice shown some other way (a floating "+N", a hint) under its name.
void CountNotice(const std::string& notice);
// Raised with the notice's name each time ShowNotice shows one (a refusal the player should hear).
engine::Event<const std::string&>& NoticeShown();
}  // namespace game
