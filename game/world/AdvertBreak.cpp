#include "game/world/AdvertBreak.h"

#include "engine/scene/Scene.h"
#include "game/controller/PlayerStateMachine.h"
#include "game/controller/states/CrouchState.h"
#include "game/controller/states/WalkState.h"
#include "game/services/Ads.h"

namespace game {

void OfferAdvertAtBreak(engine::Scene& scene) {
    Ads* ads = scene.FindObjectOfType<Ads>();
    if (!ads) return;
    // A player without the character controller (a bare test player) counts as standing.
    if (engine::GameObject* player = scene.FindWithTag("Player")) {
        if (auto* machine = player->GetComponent<PlayerStateMachine>()) {
            PlayerState* state = machine->CurrentState();
            if (!dynamic_cast<WalkState*>(state) && !dynamic_cast<CrouchState*>(state)) return;
        }
    }
    ads->ShowInterstitial();
}

}  // namespace game
