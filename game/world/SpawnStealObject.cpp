#include "game/world/SpawnStealObject.h"

#include "engine/core/Random.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "game/world/Barrier.h"

namespace game {

void SpawnStealObject::Start() {
    int r = engine::Random::Range(0, 10);
    if (r <= 3 || transform()->childCount() == 0) return;
    int pick = engine::Random::Range(0, transform()->childCount());
    engine::GameObject* unit = transform()->GetChild(pick)->gameObject();
    unit->SetActive(true);
    // A cycling barrier's lock may have begun before this unit was shown; its capsules would then stay
    // selectable for the whole lock.
    for (engine::Transform* t = transform()->parent(); t; t = t->parent()) {
        if (Barrier* barrier = t->GetComponent<Barrier>()) {
            if (barrier->LocksUnits())
                unit->ForEachComponentInChildren<engine::CapsuleCollider>(
                    [](engine::CapsuleCollider* capsule) { capsule->SetEnabled(false); });
            break;
        }
    }
}

}  // namespace game
