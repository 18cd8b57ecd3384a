#include "game/world/Interact.h"

#include "engine/core/Log.h"
#include "engine/scene/Transform.h"
#include "game/world/InteractObject.h"
#include "game/world/PlayerRaycast.h"

namespace game {

void Interact::ActOn(engine::Transform* target, const char* kind) {
    // The button can outlive its target by a frame (a frame without a physics step): a target that has
    // gone inactive (an offer the carriage put away) or is being destroyed (sold) is left alone.
    if (!target || !target->gameObject()->activeInHierarchy()) return;
    InteractObject* actionable = target->gameObject()->GetComponent<InteractObject>();
    if (!actionable) {
        engine::Log::Warning(std::string("Interact: the ") + kind + " target \"" + target->name() +
                             "\" has nothing to act on");
        return;
    }
    actionable->Interact();
}

void Interact::Do() {
    ActOn(PlayerRaycast::hitInterract->Get(), "interaction");
}

void Interact::DoUpgrade() {
    ActOn(PlayerRaycast::hitUpgrade->Get(), "upgrade");
}

void Interact::Start() {
    if (engine::Button* b = interactButton.Get()) interactToken = b->onClick.Subscribe([] { Do(); });
    if (engine::Button* b = upgradeButton.Get()) upgradeToken = b->onClick.Subscribe([] { DoUpgrade(); });
}

void Interact::OnDestroy() {
    if (engine::Button* b = interactButton.Get()) b->onClick.Unsubscribe(interactToken);
    if (engine::Button* b = upgradeButton.Get()) b->onClick.Unsubscribe(upgradeToken);
}

}  // namespace game
