/*
 * Each physics step either chooses what the player can act on or, in craft mode, moves the object
 * being placed along a forward ray. Selection compares the pivots of the colliders near the
 * player, records the nearest one per layer in the shared hit references, and switches buttons and
 * panels to match. ActivateCraftMode and PutObjectInWorld switch between the two modes. While
 * craft mode lasts no selection runs, so this code leaves the other buttons and panels as they
 * were.
 */
#include "game/world/PlayerRaycast.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"
#include "game/world/InteractObject.h"

namespace game {

engine::ProcessStatic<engine::Ref<engine::Transform>> PlayerRaycast::hitInterract(
    {}, "PlayerRaycast.hitInterract");
engine::ProcessStatic<engine::Ref<engine::Transform>> PlayerRaycast::hitTake({}, "PlayerRaycast.hitTake");
engine::ProcessStatic<engine::Ref<engine::Transform>> PlayerRaycast::hitUpgrade({},
                                                                                "PlayerRaycast.hitUpgrade");

namespace {

void Show(const engine::Ref<engine::GameObject>& object, bool visible) {
    if (engine::GameObject* go = object.Get()) go->SetActive(visible);
}

// Null both when the target has no InteractObject and when that component offers no panel; Show
// accepts either result.
engine::GameObject* PanelOf(engine::Transform* target) {
    InteractObject* actionable = target->gameObject()->GetComponent<InteractObject>();
    return actionable ? actionable->GetGUI() : nullptr;
}

}  // namespace

void PlayerRaycast::Start() {
    raycastPoint = engine::Ref<engine::Transform>(transform());
    near.reserve(64);  // room for a crowd around the player, so the query does not grow it in play
}

void PlayerRaycast::FixedUpdate() {
    if (!raycastPoint) return;
    if (craftMode)
        FollowCraftRay();
    else
        Select();
}

void PlayerRaycast::Select() {
    const engine::Vector3 origin = raycastPoint->position();
    engine::Physics::OverlapSphere(origin, kReach, near, layerMask, engine::QueryTriggerInteraction::Collide);
    if (near.empty()) {
        Show(takeButton, false);
        Show(interactButton, false);
        Show(upgradeButton, false);
        Show(guiInterract, false);
        Show(guiUpgrade, false);
        return;
    }

    // Starting from kFarthestPivot builds the distance limit into the nearest test: the comparison
    // is strict, so a pivot at 3.9 can be chosen and one at 4.0 cannot.
    float bestTake = kFarthestPivot, bestInteract = kFarthestPivot, bestUpgrade = kFarthestPivot;
    bool takeFound = false, interactFound = false, upgradeFound = false;
    for (engine::Collider* collider : near) {
        engine::Transform* target = collider->transform();
        // The pivot, not the surface: a big collider that reaches the sphere may still be too far to choose.
        float d = engine::math::Magnitude(target->position() - origin);
        switch (collider->gameObject()->layer()) {
            case kTakeLayer:
                if (d < bestTake) {
                    bestTake = d;
                    *hitTake = engine::Ref<engine::Transform>(target);
                }
                takeFound = true;
                break;
            case kInteractLayer:
                if (d < bestInteract) {
                    *hitInterract = engine::Ref<engine::Transform>(target);
                    // Hide the old panel before the reference moves on; after the assignment it
                    // could no longer be reached from here and would stay on screen.
                    Show(guiInterract, false);
                    guiInterract = engine::Ref<engine::GameObject>(PanelOf(target));
                    bestInteract = d;
                }
                interactFound = true;
                break;
            case kUpgradeLayer:
                if (d < bestUpgrade) {
                    *hitUpgrade = engine::Ref<engine::Transform>(target);
                    Show(guiUpgrade, false);
                    guiUpgrade = engine::Ref<engine::GameObject>(PanelOf(target));
                    bestUpgrade = d;
                }
                upgradeFound = true;
                break;
            default:
                break;
        }
    }
    // Taking and interacting exclude each other: the nearer one wins and a tie goes to
    // interaction. A take target at 0.8 and an interaction target at 0.5 leave only the interact
    // button. Upgrades take no part in this contest.
    if (takeFound && interactFound) {
        if (bestTake < bestInteract)
            interactFound = false;
        else
            takeFound = false;
    }
    Show(takeButton, takeFound);
    Show(interactButton, interactFound);
    Show(upgradeButton, upgradeFound);
    Show(guiInterract, interactFound);
    Show(guiUpgrade, upgradeFound);
}

void PlayerRaycast::FollowCraftRay() {
    engine::GameObject* obj = craftObj.Get();
    // With no object to place, craft mode stays on and the step does nothing.
    if (!obj) return;
    engine::RaycastHit hit;
    // The mask has a single bit set, 1 << 3 = 8, so other layers do not stop the ray. When nothing
    // is hit within 20 units, the object keeps its last position.
    if (engine::Physics::Raycast(raycastPoint->position(), raycastPoint->forward(), hit, kCraftRayLength,
                                 1 << kCraftSurfaceLayer))
        obj->transform()->SetPosition(hit.point);
}

void PlayerRaycast::ActivateCraftMode(engine::GameObject* obj) {
    craftObj = engine::Ref<engine::GameObject>(obj);
    craftMode = true;
    Show(putCraftButton, true);
}

void PlayerRaycast::PutObjectInWorld() {
    craftObj.Reset();
    craftMode = false;
    Show(putCraftButton, false);
}

}  // namespace game
