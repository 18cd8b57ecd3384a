#include "game/world/TutorialLine.h"

#include "engine/scene/Scene.h"
#include "game/economy/Save.h"
#include "game/world/BuyObject.h"

namespace game {

void TutorialLine::Start() {
    _line = GetComponent<engine::LineRenderer>();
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

void TutorialLine::FindGoal() {
    if (!targetPoint0) return;
    float best = kMaxDistance;
    engine::Vector3 from = targetPoint0->position();
    scene()->FindObjectsOfType(_units);
    for (BuyObject* unit : _units) {
        if (unit->name() != kStarterName) continue;
        float d = engine::math::Magnitude(unit->transform()->position() - from);
        if (d < best) {
            targetPoint1 = unit->transform();
            best = d;
        }
    }
}

}  // namespace game
