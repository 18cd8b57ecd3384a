/*
 * Draws a line from one point to the nearest active starter unit and follows both as they move.
 * Each frame picks the goal first and then copies the two positions into the line, so it shows
 * that same frame's choice.
 */
#include "game/world/TutorialLine.h"

#include "engine/scene/Scene.h"
#include "game/economy/Save.h"
#include "game/world/BuyObject.h"

namespace game {

void TutorialLine::Start() {
    _line = GetComponent<engine::LineRenderer>();
    // Positions 0 and 1 are written here and in Update, so the line needs at least two.
    if (_line && _line->positionCount() < 2) _line->SetPositionCount(2);
    if (_line && targetPoint1) _line->SetPosition(1, targetPoint1->position());
    // Only until the game has been left once.
    if (Save::IsExist(Save::kLastGameTime)) gameObject()->SetActive(false);
}

void TutorialLine::Update() {
    FindGoal();
    if (!_line) return;
    if (targetPoint0) _line->SetPosition(0, targetPoint0->position());
    if (targetPoint1) _line->SetPosition(1, targetPoint1->position());
}

void TutorialLine::RefreshStarters() {
    engine::Scene* s = scene();
    // _searchedAt begins as the largest 64-bit value, so the first call sees a difference and
    // searches.
    bool stale = s->behavioursAdded() != _searchedAt;
    for (const auto& starter : _starters) stale = stale || !starter;
    if (!stale) return;
    _searchedAt = s->behavioursAdded();
    _starters.clear();
    // Inactive ones too: the carriage switches its units on and off rather than creating them.
    for (engine::GameObject* root : s->RootObjects()) {
        root->ForEachComponentInChildren<BuyObject>(
            [this](BuyObject* unit) {
                if (unit->name() == kStarterName) _starters.emplace_back(unit);
            },
            true);
    }
}

void TutorialLine::FindGoal() {
    if (!targetPoint0) return;
    RefreshStarters();
    float best = kMaxDistance;
    engine::Vector3 from = targetPoint0->position();
    for (const auto& ref : _starters) {
        BuyObject* unit = ref.Get();
        if (!unit || unit->IsDestroying() || !unit->gameObject()->activeInHierarchy()) continue;
        float d = engine::math::Magnitude(unit->transform()->position() - from);
        // With units at 12 and then 7, best drops to 12 and then to 7. If none is nearer than
        // kMaxDistance, targetPoint1 keeps its previous value.
        if (d < best) {
            targetPoint1 = unit->transform();
            best = d;
        }
    }
}

}  // namespace game
