#include "game/world/SpawnStealObject.h"

#include "engine/core/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace game {

void SpawnStealObject::Start() {
    int r = engine::Random::Range(0, 10);
    if (r <= 3 || transform()->childCount() == 0) return;
    int pick = engine::Random::Range(0, transform()->childCount());
    transform()->GetChild(pick)->gameObject()->SetActive(true);
}

}  // namespace game
